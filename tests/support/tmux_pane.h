// Runs commands in a real 80x25 terminal (a detached tmux pane) and reads
// the screen back, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zobrix::testing {

class TmuxPane {
 public:
  // Starts a plain shell with prompt "$ " in an 80x25 pane; extra_env is a
  // list of NAME=VALUE settings for the shell.
  explicit TmuxPane(const std::string& working_directory,
                    const std::vector<std::string>& extra_env = {});
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool Available();

  // Types text followed by Enter.
  void Run(const std::string& command_line);
  // Sends tmux key names (e.g. "Left", "BSpace", "Escape", "C-c") or literal text.
  void SendKeys(const std::vector<std::string>& keys);
  void SendLiteral(const std::string& text);
  // The waits end at the event; their time limits only keep a test from
  // hanging, and are long enough for a loaded machine.
  // Waits until the screen holds text (or the time is up); true when found.
  bool WaitForText(const std::string& text, int timeout_ms = WaitLimitMilliseconds);
  // Waits until the shell prompt is back after a command.
  bool WaitForPrompt(int timeout_ms = WaitLimitMilliseconds);
  // Waits until the cursor stands at the 1-based column and row: a page's
  // text can show before the terminal has taken the rest of the page.
  bool WaitForCursor(int column, int row, int timeout_ms = WaitLimitMilliseconds);
  static constexpr int WaitLimitMilliseconds = 20000;

  // Screen rows as plain text (UTF-8), 25 of them.
  std::vector<std::string> Rows();
  // One row with its SGR escape sequences, as tmux captures them.
  std::string RowWithEscapes(int row);
  // 1-based cursor position.
  int CursorColumn();
  int CursorRow();
  bool CursorVisible();

 private:
  std::string Tmux(const std::string& arguments);

  TempDir socket_folder_;  // the server's socket, inside the test's own folders
  std::string socket_;
};

}  // namespace zobrix::testing
