// Test work in a child process that runs as another user.
#include "support/run_as_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

namespace zobrix::testing {

namespace {

// A write to a pipe may take only part of the text, so the loop advances by what was accepted and
// repeats a call that a signal interrupted.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

[[noreturn]] void RunChild(UserIds user, const std::function<std::string()>& work, int out) {
  // The order matters: changing groups needs root's rights, which setuid gives up, so the user id
  // goes last.
  if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
    std::perror("switching user");
    ::_exit(126);
  }
  try {
    // The child leaves through _exit on every path here, so the exit handlers and stdio buffers it
    // inherited from the test process are not run or flushed a second time.
    WriteAll(out, work());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the work as user %u failed: %s\n", static_cast<unsigned>(user.uid),
                 error.what());
    ::_exit(125);
  }
  ::_exit(0);
}

}  // namespace

std::optional<UserIds> NobodyIds() {
  if (const passwd* entry = ::getpwnam("nobody")) return UserIds{entry->pw_uid, entry->pw_gid};
  return std::nullopt;
}

std::optional<std::string> RunAsUser(UserIds user, const std::function<std::string()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    RunChild(user, work, pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  // Reading comes before waiting: a child with more text than the pipe holds blocks until someone
  // reads, and waitpid would then never return. End of file needs the parent's own write end
  // closed first.
  const std::string text = ReadAll(pipe_fds[0]);
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Text already received is dropped unless the child exits with 0; 126 means the switch of user
  // failed, 125 that the work threw.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the child as user %u ended with status %d\n",
                 static_cast<unsigned>(user.uid), status);
    return std::nullopt;
  }
  return text;
}

}  // namespace zobrix::testing
