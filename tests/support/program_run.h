// Runs the built program as a child process for the tests that need the
// real host: its own work drive, keys on standard input, standard output
// and error captured, a file size limit, a signal at a chosen moment, or a
// pseudo-terminal instead of pipes. Every run has a time limit, so that a
// hang is a failure and never a stuck test.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zobrix::testing {

struct ProgramOptions {
  std::string program;                 // empty: the zobrix of this build
  std::vector<std::string> arguments;  // after the program's name
  std::string state_home;              // XDG_STATE_HOME (the work drive's parent)
  std::string working_directory;       // empty: the test's own
  std::string keys;                    // written to standard input, which then closes
  bool keep_input_open = false;        // standard input stays open after the keys
  std::string input_path;  // standard input read from this file instead (< path); keys unused
  std::optional<long long> file_size_limit;  // RLIMIT_FSIZE in bytes; SIGXFSZ as a shell leaves it
  std::optional<uid_t> run_as_user;          // setuid before exec (root only)
  // NAME=VALUE settings that replace the inherited ones; a bare NAME
  // removes that variable.
  std::vector<std::string> environment;
  std::vector<int> closed_descriptors;  // closed before the program starts (<&-, >&-, 2>&-)
  // Standard output is read up to this many bytes and then closed, as a
  // reader like `head -c N` does (0: closed before the program starts).
  std::optional<std::size_t> output_read_limit;
  // The child stops itself just before it becomes the program, and the
  // constructor returns once it stands: a signal sent then is sure to
  // reach a run that has not ended. Continue() lets it go on.
  bool held_at_start = false;
  std::chrono::milliseconds time_limit{30000};
};

struct ProgramResult {
  bool exited = false;  // ended by exit (else by a signal or the time limit)
  int exit_code = -1;
  int signal = 0;          // the signal that ended it, if any
  bool timed_out = false;  // killed because it ran past its time limit
  std::string output;      // standard output
  std::string errors;      // standard error
};

// A started program whose output is collected in the background of Wait.
class RunningProgram {
 public:
  explicit RunningProgram(const ProgramOptions& options);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal_number);
  // Lets a run held at its start go on.
  void Continue();
  // Writes more keys (only with keep_input_open); closes the input if asked.
  void SendKeys(const std::string& keys, bool close_after = false);
  void CloseInput();
  // Reads standard output until it holds text (true), or until it closes
  // or the time limit passes (false). What it read stays for Wait.
  bool WaitForOutput(const std::string& text);
  // Collects output until the program ends or the time limit passes.
  ProgramResult Wait();
  // True once the program has ended (without collecting it).
  bool HasEnded();

 private:
  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  int error_fd_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  std::optional<std::size_t> output_read_limit_;
  std::optional<ProgramResult> result_;
  std::string output_so_far_;  // read by WaitForOutput
  bool output_ended_ = false;
  int status_ = 0;
  bool reaped_ = false;
};

ProgramResult RunProgram(const ProgramOptions& options);

// A run on a pseudo-terminal (80x25 unless told) whose modes the test chooses and
// reads back afterwards: standard input, output and error are the terminal.
class TerminalProgram {
 public:
  TerminalProgram(const ProgramOptions& options, const termios& modes, int columns = 80,
                  int rows = 25);
  ~TerminalProgram();
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Bytes typed at the terminal (Ctrl+C as 03h interrupts, as on a real one).
  void Type(const std::string& bytes);
  void Signal(int signal_number);
  // Reads output until it holds text, the program ends or time is up.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
  // Reads until the program ends; the result's output is all it wrote.
  ProgramResult Wait();
  // The terminal's modes now, as its other users see them.
  termios Modes() const;
  // The modes the terminal had when the program started.
  const termios& ModesAtStart() const { return modes_at_start_; }
  const std::string& output() const { return output_; }

 private:
  void ReadAvailable(int timeout_ms);

  pid_t pid_ = -1;
  int master_fd_ = -1;
  int slave_fd_ = -1;  // held open so that the modes can be read after the end
  termios modes_at_start_{};
  std::string output_;
  std::chrono::steady_clock::time_point deadline_;
};

// The modes of a fresh interactive terminal: canonical input, echo,
// signals, output processing.
termios CookedTerminalModes();
// True when two sets of modes agree in every flag and control character.
bool SameTerminalModes(const termios& a, const termios& b);

// The uid of "nobody", for tests that need a user whom permissions bind.
std::optional<uid_t> UnprivilegedUser();

}  // namespace zobrix::testing
