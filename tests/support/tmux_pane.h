// Runs commands in a real 80x25 terminal (a detached tmux pane) and reads
// the screen back, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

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
  // Waits until the screen holds text (or the time is up); true when found.
  bool WaitForText(const std::string& text, int timeout_ms = 5000);
  // Waits until the shell prompt is back after a command.
  bool WaitForPrompt(int timeout_ms = 5000);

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

  std::string socket_;
};

}  // namespace zobrix::testing
