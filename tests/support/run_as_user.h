// Runs a piece of a test in a child process as another user, for the tests
// that need a user whom permissions bind while the suite runs as root.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace zobrix::testing {

// The id of the user "nobody" and its group (65534 on Debian), if known.
struct UserIds {
  uid_t uid;
  gid_t gid;
};
std::optional<UserIds> NobodyIds();

// Forks; the child drops every supplementary group, takes gid and uid and
// runs work, whose text it hands back. Nothing (and a message on standard
// error) when the child could not switch, or ended without handing back.
std::optional<std::string> RunAsUser(UserIds user, const std::function<std::string()>& work);

}  // namespace zobrix::testing
