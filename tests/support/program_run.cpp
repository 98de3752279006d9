// Child processes of the built program: pipes or a pseudo-terminal, limits,
// signals and a time limit for every run.
#include "support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

// Starts a program in a forked child, feeds its input, gathers its output and turns its wait
// status into a result, within a deadline that begins at construction. Both kinds of run build an
// ExecPlan before the fork and end the child's side in ExecChild; one wires up three pipes, the
// other a pseudo-terminal. Output is read without blocking, in short polls that keep checking the
// deadline. With pipes, waiting follows the streams to their end and then reaps the child; with a
// terminal, the child's exit ends the wait, because the parent holds the slave side open.
extern "C" char** environ;

namespace zobrix::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Everything the child needs is made before the fork: after it only
// async-signal-safe calls are allowed.
struct ExecPlan {
  // Owns the text that argv points into, as environment does for envp. Neither may change once the
  // pointers are taken: a growing vector moves its strings, and short ones carry their characters
  // with them.
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<std::string> environment;
  std::vector<char*> envp;
  gid_t group = 0;

  explicit ExecPlan(const ProgramOptions& options) {
    if (options.run_as_user) {
      // The lookup may allocate and read files, so it cannot wait until after the fork. A uid
      // without an account uses its own number as the group.
      const passwd* entry = getpwuid(*options.run_as_user);
      group = entry != nullptr ? entry->pw_gid : static_cast<gid_t>(*options.run_as_user);
    }
    strings.push_back(options.program.empty() ? std::string(ZOBRIX_BINARY) : options.program);
    strings.insert(strings.end(), options.arguments.begin(), options.arguments.end());
    for (std::string& text : strings) argv.push_back(text.data());
    argv.push_back(nullptr);
    // Names whose inherited values are dropped. With settings "A=1" and "B", both names land here,
    // but only "A=1" is appended below, which is how a bare name removes a variable.
    std::vector<std::string> replaced;
    if (!options.state_home.empty()) replaced.push_back("XDG_STATE_HOME");
    for (const std::string& setting : options.environment) {
      replaced.push_back(setting.substr(0, setting.find('=')));
    }
    if (!options.state_home.empty()) environment.push_back("XDG_STATE_HOME=" + options.state_home);
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view setting(*variable);
      const std::string_view name = setting.substr(0, setting.find('='));
      if (std::find(replaced.begin(), replaced.end(), name) != replaced.end()) continue;
      environment.emplace_back(setting);
    }
    for (const std::string& setting : options.environment) {
      if (setting.find('=') != std::string::npos) environment.push_back(setting);
    }
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
  }
};

// In the child: signals as a fresh shell leaves them, the limits, the
// user and the directory; then the program. Never returns.
[[noreturn]] void ExecChild(const ProgramOptions& options, ExecPlan& plan) {
  // Blocked and ignored signals survive exec. The parent ignores SIGPIPE once it has started a run
  // on pipes, so without this reset later children would ignore it too.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGTSTP, SIGXFSZ}) {
    signal(signal_number, SIG_DFL);
  }
  // Runs after the standard streams are in place, so descriptors 0, 1 and 2 can be closed here as
  // well.
  for (int fd : options.closed_descriptors) close(fd);
  if (options.file_size_limit) {
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(*options.file_size_limit);
    // The hard limit is lowered too, so that an unprivileged program cannot raise its limit again.
    limit.rlim_max = static_cast<rlim_t>(*options.file_size_limit);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.run_as_user) {
    // The order matters: after setuid the process no longer has the right to change its groups.
    // Failures in this setup exit with 126, a failed exec with 127.
    if (setgroups(0, nullptr) != 0 || setgid(plan.group) != 0 ||
        setuid(*options.run_as_user) != 0) {
      _exit(126);
    }
  }
  // Entered as the new user, so that user needs access to the directory.
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
    _exit(126);
  }
  if (options.held_at_start) raise(SIGSTOP);
  // No PATH search takes place; the program must be given as a path.
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  // Unlike exit, this neither runs the parent's exit handlers nor flushes its copied stdio buffers
  // a second time.
  _exit(127);
}

// Waits until a child held at its start stands stopped.
void WaitUntilHeld(pid_t pid) {
  int status = 0;
  // WUNTRACED makes waitpid report a stop as well as an end. A child whose setup failed is
  // reported as exited, which leads to the exception below.
  while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (!WIFSTOPPED(status)) throw std::runtime_error("the held child did not stop");
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Reads what is there; false at the end of the stream.
bool Drain(int fd, std::string& into) {
  // Needs a non-blocking descriptor: on a blocking one the loop would sit in read until the stream
  // ended.
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    // Nothing more for now, but the stream is still open.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;  // EIO: the terminal's other side has gone
  }
}

// Relies on SIGPIPE being ignored when writing to a pipe; otherwise a program that has closed its
// input would end the test process.
void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the program stopped reading: nothing more to give it
    }
  }
}

// Never negative, because poll takes a negative timeout as no limit. Less than a millisecond left
// rounds down to 0.
int RemainingMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void FillResult(ProgramResult& result, int status) {
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

RunningProgram::RunningProgram(const ProgramOptions& options)
    : deadline_(Clock::now() + options.time_limit), output_read_limit_(options.output_read_limit) {
  ExecPlan plan(options);
  int input[2], output[2], errors[2];
  if (pipe(input) != 0 || pipe(output) != 0 || pipe(errors) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Parent and child both set the group, so it exists whichever runs first. The later
    // kill(-pid_) then reaches the program's own children too.
    setpgid(0, 0);
    dup2(input[0], STDIN_FILENO);
    if (!options.input_path.empty()) {
      const int file = open(options.input_path.c_str(), O_RDONLY);
      if (file < 0 || dup2(file, STDIN_FILENO) < 0) _exit(126);
      close(file);
    }
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    // A child that kept input[1] would hold its own input open and never see its end.
    for (int fd : {input[0], input[1], output[0], output[1], errors[0], errors[1]}) close(fd);
    ExecChild(options, plan);
  }
  setpgid(pid_, pid_);
  if (options.held_at_start) WaitUntilHeld(pid_);
  // The parent gives up the child's ends; with output[1] or errors[1] still open here, reading
  // would never reach the end of the stream.
  close(input[0]);
  close(output[1]);
  close(errors[1]);
  input_fd_ = input[1];
  output_fd_ = output[0];
  error_fd_ = errors[0];
  if (output_read_limit_ && *output_read_limit_ == 0) {
    close(output_fd_);
    output_fd_ = -1;
  }
  // A program that never reads its input must not block the test.
  signal(SIGPIPE, SIG_IGN);
  WriteAll(input_fd_, options.keys);
  if (!options.keep_input_open) CloseInput();
}

RunningProgram::~RunningProgram() {
  // Once the child is reaped its pid may belong to another process, so signals are sent only
  // before that. The waitpid after the kill leaves no zombie.
  if (!reaped_ && pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {input_fd_, output_fd_, error_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void RunningProgram::Signal(int signal_number) {
  if (!reaped_) kill(pid_, signal_number);
}

void RunningProgram::Continue() {
  if (!reaped_) kill(pid_, SIGCONT);
}

void RunningProgram::SendKeys(const std::string& keys, bool close_after) {
  if (input_fd_ >= 0) WriteAll(input_fd_, keys);
  if (close_after) CloseInput();
}

void RunningProgram::CloseInput() {
  if (input_fd_ >= 0) close(input_fd_);
  // Marks the input as closed, so a repeated call or the destructor does not close a number that
  // has since been reused.
  input_fd_ = -1;
}

bool RunningProgram::HasEnded() {
  if (reaped_) return true;
  // A child found ended is reaped here and its status kept in status_; Wait then skips its own
  // waitpid.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

// Searches everything read so far, so text that arrived before the call counts too. The text is
// looked for before output_ended_ is tested, so a match in the last bytes still succeeds.
bool RunningProgram::WaitForOutput(const std::string& text) {
  if (output_fd_ < 0) return false;
  SetNonBlocking(output_fd_);
  while (output_so_far_.find(text) == std::string::npos) {
    if (output_ended_ || Clock::now() >= deadline_) return false;
    pollfd watched = {output_fd_, POLLIN, 0};
    poll(&watched, 1, std::min(RemainingMilliseconds(deadline_), 100));
    output_ended_ = !Drain(output_fd_, output_so_far_);
  }
  return true;
}

ProgramResult RunningProgram::Wait() {
  // The child can be reaped only once, so later calls return the stored result.
  if (result_) return *result_;
  ProgramResult result;
  result.output = output_so_far_;
  if (output_fd_ >= 0) SetNonBlocking(output_fd_);
  SetNonBlocking(error_fd_);
  bool output_open = output_fd_ >= 0 && !output_ended_;
  bool errors_open = true;
  // Both streams are read together: a program blocked on a full error pipe would never finish its
  // output. They end when every process holding their write ends has closed them.
  while (output_open || errors_open) {
    if (Clock::now() >= deadline_) {
      result.timed_out = true;
      kill(-pid_, SIGKILL);
      break;
    }
    // poll skips an entry whose descriptor is -1, so a finished stream does not wake it again and
    // again.
    pollfd watched[2] = {{output_open ? output_fd_ : -1, POLLIN, 0},
                         {errors_open ? error_fd_ : -1, POLLIN, 0}};
    poll(watched, 2, std::min(RemainingMilliseconds(deadline_), 100));
    if (output_open) output_open = Drain(output_fd_, result.output);
    if (output_open && output_read_limit_ && result.output.size() >= *output_read_limit_) {
      // The reader has what it wanted and goes away.
      result.output.resize(*output_read_limit_);
      close(output_fd_);
      output_fd_ = -1;
      output_open = false;
    }
    if (errors_open) errors_open = Drain(error_fd_, result.errors);
  }
  if (!reaped_) {
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  FillResult(result, status_);
  result_ = result;
  return result;
}

ProgramResult RunProgram(const ProgramOptions& options) {
  RunningProgram program(options);
  return program.Wait();
}

TerminalProgram::TerminalProgram(const ProgramOptions& options, const termios& modes, int columns,
                                 int rows)
    : deadline_(Clock::now() + options.time_limit) {
  ExecPlan plan(options);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  termios initial = modes;
  if (openpty(&master_fd_, &slave_fd_, nullptr, &initial, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Read before the program runs: it may change them at once.
  tcgetattr(slave_fd_, &modes_at_start_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A new session has no controlling terminal yet, which TIOCSCTTY requires. Taking the slave as
    // that terminal lets a typed Ctrl+C reach the program as SIGINT.
    setsid();
    ioctl(slave_fd_, TIOCSCTTY, 0);
    dup2(slave_fd_, STDIN_FILENO);
    dup2(slave_fd_, STDOUT_FILENO);
    dup2(slave_fd_, STDERR_FILENO);
    close(slave_fd_);
    close(master_fd_);
    ExecChild(options, plan);
  }
  SetNonBlocking(master_fd_);
}

TerminalProgram::~TerminalProgram() {
  // A result of 0 means the child still runs; one that has already ended is reaped by this same
  // call. After Wait, pid_ is -1 and the block is skipped.
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_fd_);
  close(slave_fd_);
}

void TerminalProgram::Type(const std::string& bytes) {
  WriteAll(master_fd_, bytes);
}

void TerminalProgram::Signal(int signal_number) {
  kill(pid_, signal_number);
}

void TerminalProgram::ReadAvailable(int timeout_ms) {
  pollfd watched{master_fd_, POLLIN, 0};
  if (poll(&watched, 1, timeout_ms) > 0) Drain(master_fd_, output_);
}

bool TerminalProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  // The caller's limit can shorten the wait but not stretch it past the run's own deadline.
  const auto until = std::min(deadline_, Clock::now() + limit);
  while (output_.find(text) == std::string::npos) {
    if (Clock::now() >= until) return false;
    ReadAvailable(std::min(RemainingMilliseconds(until), 50));
  }
  return true;
}

ProgramResult TerminalProgram::Wait() {
  ProgramResult result;
  int status = 0;
  // Reading comes before each check for the end, so a program that fills the terminal's buffer can
  // go on writing and reach its exit.
  for (;;) {
    ReadAvailable(20);
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (Clock::now() >= deadline_) {
      result.timed_out = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
  }
  // What the program wrote last is still in the terminal's buffer.
  ReadAvailable(0);
  Drain(master_fd_, output_);
  pid_ = -1;
  FillResult(result, status);
  result.output = output_;
  return result;
}

termios TerminalProgram::Modes() const {
  termios modes{};
  tcgetattr(slave_fd_, &modes);
  return modes;
}

termios CookedTerminalModes() {
  termios modes{};
  modes.c_iflag = ICRNL | IXON | IUTF8 | BRKINT | IMAXBEL;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | HUPCL;
  modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VQUIT] = 0x1C;
  modes.c_cc[VERASE] = 0x7F;
  modes.c_cc[VKILL] = 0x15;
  modes.c_cc[VEOF] = 0x04;
  modes.c_cc[VSUSP] = 0x1A;
  // These two count once a program turns ICANON off: read then returns as soon as one byte is
  // there, with no timer.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  // Set after c_cflag, because Linux keeps the speed in bits of that field and the assignment
  // would wipe them.
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

// Compares field by field, since the structure may hold padding. The separate speed fields and
// c_line are left out.
bool SameTerminalModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Gives no value when the host has no such account, so the caller must check before using it.
std::optional<uid_t> UnprivilegedUser() {
  if (const passwd* entry = getpwnam("nobody")) return entry->pw_uid;
  return std::nullopt;
}

}  // namespace zobrix::testing
