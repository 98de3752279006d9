# cmake -DIN=FILE -DOUT=FILE [-DBOM=ON] -P windows-text.cmake: copies a text file with its lines
# ended by CR LF, as Notepad and the console's type show them on every Windows 10; BOM=ON puts
# the UTF-8 byte order mark in front, so that Notepad reads text beyond ASCII as UTF-8.
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 bom)
  string(PREPEND text "${bom}")
endif()
file(WRITE "${OUT}.new" "${text}")
file(RENAME "${OUT}.new" "${OUT}")
