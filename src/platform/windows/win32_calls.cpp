// The real Win32 calls of the file layer.
#include "platform/windows/win32_calls.h"

#include <sddl.h>

#include <string>
#include <vector>

namespace zobrix::windows {

namespace {

// The user the process runs as, in the SDDL form of a security identifier;
// empty when the system cannot tell.
std::wstring ProcessUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  // The identifier varies in length and lies behind the TOKEN_USER header, so a first call without
  // a buffer only asks for the size; it is expected to fail.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::wstring text;
  wchar_t* sid_text = nullptr;
  // A size still 0 means that query failed too. User.Sid points into the buffer, which must
  // therefore outlive the conversion.
  if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid_text)) {
    text = sid_text;
    ::LocalFree(sid_text);
  }
  ::CloseHandle(token);
  return text;
}

}  // namespace

HANDLE Win32Calls::CreatePrivateFileW(const wchar_t* path) {
  const std::wstring sid = ProcessUserSid();
  // Without an identifier no file is made at all, rather than one with the folder's default
  // access.
  if (sid.empty()) return INVALID_HANDLE_VALUE;
  // Full access for the user, nothing inherited from the folder.
  const std::wstring descriptor_text = L"D:P(A;;FA;;;" + sid + L")";
  // The system allocates the descriptor; it has to last until the file is created and is released
  // with LocalFree on success and failure alike.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          descriptor_text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  // CREATE_NEW fails on a taken name, so a file with a wider access list is never reused. While
  // the handle is open, others may share reading and deletion but not writing.
  const HANDLE file =
      ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // LocalFree may change the thread's error code, so the one from CreateFileW is kept across it
  // for the caller.
  const DWORD error = ::GetLastError();
  ::LocalFree(descriptor);
  ::SetLastError(error);
  return file;
}

// The position is stored only on success, and new_position may be null when the caller has no use
// for it.
BOOL Win32Calls::SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* new_position,
                                  DWORD method) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER reached;
  const BOOL done = ::SetFilePointerEx(file, move, &reached, method);
  if (done && new_position != nullptr) *new_position = reached.QuadPart;
  return done;
}

BOOL Win32Calls::GetFileSizeEx(HANDLE file, LONGLONG* size) {
  LARGE_INTEGER value;
  const BOOL done = ::GetFileSizeEx(file, &value);
  if (done) *size = value.QuadPart;
  return done;
}

Win32Calls& Win32Calls::System() {
  // Built on the first call and shared by all callers; the class has no fields, so they share no
  // state through it.
  static Win32Calls calls;
  return calls;
}

}  // namespace zobrix::windows
