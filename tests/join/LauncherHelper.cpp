// A small Windows program for the launcher's tests, where the POSIX tests
// run a shell script:
//   exit N               ends with exit code N
//   wait-for FILE N      waits until FILE exists, then ends with N
//   say N                writes "out\n" to its output and "err\n" to its
//                        error output, then ends with N
//   arguments FILE ARG...  writes each ARG to FILE in UTF-8, one a line
//   stay FILE            starts itself to sleep a minute, writes that
//                        child's process id to FILE and waits for it
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

int Number(const wchar_t *text)
{
    return int(std::wcstol(text, nullptr, 10));
}

bool Write(HANDLE handle, const std::string &bytes)
{
    DWORD written = 0;
    return ::WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

std::string Utf8(const wchar_t *text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

bool WriteFileNamed(const wchar_t *path, const std::string &bytes)
{
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = Write(file, bytes);
    ::CloseHandle(file);
    return ok;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"exit" && argc == 3)
        return Number(argv[2]);
    if (command == L"wait-for" && argc == 4) {
        while (::GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES)
            ::Sleep(10);
        return Number(argv[3]);
    }
    if (command == L"say" && argc == 3) {
        Write(::GetStdHandle(STD_OUTPUT_HANDLE), "out\n");
        Write(::GetStdHandle(STD_ERROR_HANDLE), "err\n");
        return Number(argv[2]);
    }
    if (command == L"arguments" && argc >= 3) {
        std::string lines;
        for (int i = 3; i < argc; ++i)
            lines += Utf8(argv[i]) + "\n";
        return WriteFileNamed(argv[2], lines) ? 0 : 1;
    }
    if (command == L"sleep") {
        ::Sleep(60000);
        return 0;
    }
    if (command == L"stay" && argc == 3) {
        wchar_t self[MAX_PATH];
        if (!::GetModuleFileNameW(nullptr, self, MAX_PATH))
            return 1;
        std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child = {};
        if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                              &child))
            return 1;
        if (!WriteFileNamed(argv[2], std::to_string(child.dwProcessId)))
            return 1;
        ::WaitForSingleObject(child.hProcess, INFINITE);
        return 0;
    }
    return 125;
}
