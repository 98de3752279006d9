// A detached tmux pane driven by tmux's own command line.
#include "support/tmux_pane.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zobrix::testing {

namespace {

// Drives a private tmux server through its command line. Public calls turn into shell commands
// that Tmux builds, Capture runs and standard output answers, with Quote keeping arguments whole
// on the way. The constructor starts the server on a socket in the object's own folder and waits
// for the prompt; the destructor kills that server. The waits poll the captured screen and cursor
// every 50 ms until the state is reached or the time is up.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
      // added and the string reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The exit status is dropped, so a command that fails just yields what it printed, often an empty
// string.
std::string Capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  std::array<char, 4096> buffer;
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

}  // namespace

bool TmuxPane::Available() {
  return system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxPane::TmuxPane(const std::string& working_directory,
                   const std::vector<std::string>& extra_env) {
  socket_ = socket_folder_.File("tmux");
  std::string env = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + Quote(working_directory) +
                    " TERM=xterm-256color LANG=C.UTF-8 PS1='$ '";
  // env applies settings in order, so an extra one replaces a default of the same name. This
  // quoting is for the shell that tmux starts; the whole command is quoted once more for popen's
  // shell.
  for (const std::string& setting : extra_env) env += " " + Quote(setting);
  // No status line: the pane is the whole 80x25 window.
  Tmux("-f /dev/null new-session -d -x 80 -y 25 -c " + Quote(working_directory) + " " +
       Quote(env + " bash --norc --noprofile") + " \\; set-option -g status off");
  if (!WaitForPrompt()) throw std::runtime_error("tmux shell did not start");
  Tmux("send-keys clear Enter");
  WaitForPrompt();
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server");
}

std::string TmuxPane::Tmux(const std::string& arguments) {
  return Capture("tmux -S " + Quote(socket_) + " " + arguments + " 2>/dev/null");
}

void TmuxPane::Run(const std::string& command_line) {
  // With -l a command line that spells a key name is typed as characters; Enter must be a key, so
  // it goes in a call of its own.
  Tmux("send-keys -l " + Quote(command_line));
  Tmux("send-keys Enter");
}

void TmuxPane::SendKeys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys";
  for (const std::string& key : keys) arguments += " " + Quote(key);
  Tmux(arguments);
}

void TmuxPane::SendLiteral(const std::string& text) {
  Tmux("send-keys -l " + Quote(text));
}

bool TmuxPane::WaitForText(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& row : Rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxPane::WaitForPrompt(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<std::string> rows = Rows();
    const int row = CursorRow();
    // The prompt "$ " fills two columns, so an idle shell has its cursor in column 3 of a row that
    // starts with "$".
    if (row >= 1 && row <= static_cast<int>(rows.size()) && rows[row - 1].rfind("$", 0) == 0 &&
        CursorColumn() == 3) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxPane::WaitForCursor(int column, int row, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (CursorColumn() == column && CursorRow() == row) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::string> TmuxPane::Rows() {
  std::vector<std::string> rows;
  std::istringstream text(Tmux("capture-pane -p"));
  std::string line;
  while (std::getline(text, line)) rows.push_back(line);
  // A failed or short capture still gives 25 rows, the rest empty.
  rows.resize(25);
  return rows;
}

std::string TmuxPane::RowWithEscapes(int row) {
  const std::string r = std::to_string(row - 1);
  std::string line = Tmux("capture-pane -p -e -S " + r + " -E " + r);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

int TmuxPane::CursorColumn() {
  // The leading "0" lets stoi accept empty output: "" gives column 1, and "7" is read as 07 and
  // gives 8.
  return std::stoi("0" + Tmux("display -p '#{cursor_x}'")) + 1;
}

int TmuxPane::CursorRow() {
  return std::stoi("0" + Tmux("display -p '#{cursor_y}'")) + 1;
}

bool TmuxPane::CursorVisible() {
  // cursor_flag is 1 while the application shows the cursor.
  return Tmux("display -p '#{cursor_flag}'").rfind("1", 0) == 0;
}

}  // namespace zobrix::testing
