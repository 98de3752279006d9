/*
 * Holds the text of the help pages as constant lines and hands one page out by its enum value.
 * Each array runs title, body, example, and the ExampleForm paired with it in the table decides
 * how many closing lines are the example. ShowHelpPage puts the title on row 9 and the body from
 * row 11, then an empty row and the label, so an array's length sets where everything below the
 * body falls. The table's order is checked at compile time, which lets the lookup use the page as
 * an index.
 */
#include "shell/help_page_texts.h"

#include <array>

namespace zobrix {
namespace {

// Each page's title, its body lines, then its example. Title and body
// lines are filled with blanks to 74 characters (73 where the line holds an
// apostrophe), so that they cover the rows they stand on.

constexpr std::string_view InformationLines[] = {
    " Help: Show Cartridge Information                                         ",
    "    This option shows all of the embedded cartridge information, such as  ",
    "  the rom title, megabit(s), licensee, SRAM, ROM type and others. This    ",
    "  tool will probably be the most used, because getting the rom title out  ",
    "  of the cartridge may be the only way to see what the game is, as a lot  ",
    "  FFE games are backed up using numbers as filenames, rather than names.  ",
    "  This tool also checks the Gameboy rom for a Smart Card header, if one   ",
    "  is found, use ZOBRIX's r option to remove it.                          ",
    " ZOBRIX i mariolnd.gb                       ",
};

// Eight lines with a Block example: body() takes 8 - 1 - 2 = 5 of them, on rows 11 to 15, and the
// last two go on the rows under the label.
constexpr std::string_view RemoveHeaderLines[] = {
    " Help: Remove Smart Card Header                                           ",
    "    The Smart Card is a Gameboy/GameGear copier, when it copies the carts ",
    "  it adds a 512 byte header to the start of the file. Headers are flags & ",
    "  pointers to memory addresses etc. With current PC Gameboy emulators the ",
    "  need for a header is none. This tool will remove the copier header from ",
    "  your beloved gb cart and then the gaming can begin.                     ",
    "    Output filename specified : ZOBRIX r mariolnd.gb mario.gb             ",
    "    Without filename specified: ZOBRIX r mariolnd.gb                      ",
};

// The longest page: nine body lines on rows 11 to 19, the label on row 21, the examples on rows 22
// and 23, the cursor left on row 24. On a 25-row screen two more body lines would push the last
// line end past the bottom.
constexpr std::string_view AddHeaderLines[] = {
    " Help: Add Smart Card Header                                              ",
    "    The Smart Card is a Gameboy/GameGear copier, when it copies the carts ",
    "  it adds a 512 byte header to the start of the file. Headers are flags & ",
    "  pointers to memory addresses etc. Almost all Gameboy roms found on the  ",
    "  internet have no headers, because the Gameboy emulators do not need the ",
    "  copier info. If you are one of the lucky owners of a Smard Card copier  ",
    "  then you are going to need this tool to be able to play all of the roms ",
    "  available on the internet. This tool adds the 512 byte header to your   ",
    "  rom, check out your roms with ZOBRIX's i option, it will tell you if   ",
    "  there is a header on any of your Gameboy roms.                          ",
    "    Output filename specified : ZOBRIX a mariolnd.gb mario.gb             ",
    "    Without filename specified: ZOBRIX a mariolnd.gb                      ",
};

// The patch comes before the rom in these examples, while the header and checksum pages put the
// rom straight after the option letter.
constexpr std::string_view IpsPatchLines[] = {
    " Help: IPS Patch rom                                                      ",
    "    IPS Patch files are usually cheat or fix files that edit the internal ",
    "  hexadecimal of the Gameboy rom. These patches are done by crack & demo  ",
    "  groups from all around the world. For this option, put the IPS filename ",
    "  first, followed by the rom and after that you can put an output file if ",
    "  you want to.                                                            ",
    "    Output filename specified : ZOBRIX p mario.ips mariolnd.gb mario.gb   ",
    "    Without filename specified: ZOBRIX p mario.ips mariolnd.gb            ",
};

constexpr std::string_view ChecksumRepairLines[] = {
    " Help: Checksum repair                                                    ",
    "    Sometimes the checksum in the Gameboy roms get screwed, either from a ",
    "  bad IPS file, bad sector or an error filled download. This option will  ",
    "  attempt to fix the checksum. If the checksum is correct though, the rom ",
    "  is most likely corrupt.                                                 ",
    "    Output filename specified : ZOBRIX c mariolnd.gb mario.gb             ",
    "    Without filename specified: ZOBRIX c mariolnd.gb                      ",
};

// Each backslash of the path is written twice in the source but is one character on the screen, so
// that line looks two characters longer here than it is.
constexpr std::string_view ListingLines[] = {
    " Help: Create Listing                                                     ",
    "    Trying to find a certain game of yours? How about all the games that  ",
    "  are done by a certain manufacturer that you have. Here's the ultimate  ",
    "  tool for you. This option will create a listing of all the roms in the  ",
    "  directory specified or the directory that you ran ZOBRIX in. When you   ",
    "  use this tool, you will be prompted for how you want the list to be     ",
    "  structured, F)ilename, T)itle, L)icensee or M)egabit. It makes it so    ",
    "  much easier to find what you are looking for with a list that is set    ",
    "  out just like you want it.                                              ",
    "    Directory specified        : ZOBRIX l C:\\Gameboy\\                     ",
    "    Without Directory specified: ZOBRIX l                                 ",
};

// ShowHelpIndex shows this page too. Its one-line example follows the label on the same row, and
// the example's leading blank keeps the two apart.
constexpr std::string_view HelpSystemLines[] = {
    " Help: Using ZOBRIX's Help System                                        ",
    "    I've tried to incorporate a decent help system into this utility as  ",
    "  I know the frustration of either crap help or 200 options and no help.  ",
    "  Everything is pretty straight forward anyway, but all the help is here  ",
    "  if you need it. To get help on any option, uses the tool you want and   ",
    "  substitute the filename with a question mark. We'll be updating and    ",
    "  adding extra options to this little util of ours over the next couple   ",
    "  of months, so keep an eye out for ZOBRIX!                  ",
    " ZOBRIX i ?                                 ",
};

constexpr std::string_view RenameTitleLines[] = {
    " Help: Rename Rom Name                                                    ",
    "    Unlike the SNES roms, Gameboy roms usually have a proper rom name,    ",
    "  but on occaision there are screwed rom names. This tool will allow you  ",
    "  to rename the rom name to either the correct name or whatever you want  ",
    "  it to. This is useful for japanese games that are named differently to  ",
    "  the english games, for example Super Genjin 2 is Bonk 2 for us english  ",
    "  speaking people around. A prompt will appear when you use ZOBRIX's L   ",
    "  option, with the old game name highlighted, just begin typing to add    ",
    "  the name you want or Enter to keep the old name.                        ",
    " ZOBRIX e mario.gb                          ",
};

// The page is stored beside its text for the order check; the lookup goes by position and does not
// read it.
struct HelpPageEntry {
  HelpPage page;
  HelpPageText text;
};

// The form must fit the way the array ends: RemoveHeaderLines marked SameLine would yield six body
// lines, the first example line among them. The spans take their length from the arrays, so a
// longer body needs no change here.
constexpr std::array<HelpPageEntry, 8> HelpPageTexts = {{
    {HelpPage::Information, {InformationLines, ExampleForm::SameLinePlaced}},
    {HelpPage::RemoveHeader, {RemoveHeaderLines, ExampleForm::Block}},
    {HelpPage::AddHeader, {AddHeaderLines, ExampleForm::Block}},
    {HelpPage::IpsPatch, {IpsPatchLines, ExampleForm::Block}},
    {HelpPage::ChecksumRepair, {ChecksumRepairLines, ExampleForm::Block}},
    {HelpPage::Listing, {ListingLines, ExampleForm::Block}},
    {HelpPage::HelpSystem, {HelpSystemLines, ExampleForm::SameLine}},
    {HelpPage::RenameTitle, {RenameTitleLines, ExampleForm::SameLine}},
}};

// Walks the table, not the enum, so a page added to HelpPage also needs the array size raised. A
// ninth element left without an initializer would hold page 0 at index 8 and stop the build.
constexpr bool IsInPageOrder() {
  for (std::size_t i = 0; i < HelpPageTexts.size(); ++i) {
    if (static_cast<std::size_t>(HelpPageTexts[i].page) != i) return false;
  }
  return true;
}
static_assert(IsInPageOrder(), "one entry per help page, in the order of HelpPage");

}  // namespace

// The reference points into the constant table and stays valid for the whole run. A value without
// an entry, such as 8, makes at() throw std::out_of_range.
const HelpPageText& HelpPageTextOf(HelpPage page) {
  return HelpPageTexts.at(static_cast<std::size_t>(page)).text;
}

}  // namespace zobrix
