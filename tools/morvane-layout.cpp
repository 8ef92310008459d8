#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "LayoutTool.h"
#include "OutputFile.h"
#ifdef _WIN32
#include "WideText.h"
#endif

using namespace morvane;

namespace {

#ifdef _WIN32

// The narrow argv holds the command line in the ANSI code page, which loses
// every character outside it; the wide one, as UTF-8, holds them all.
bool Utf8Arguments(std::vector<std::string>& arguments) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return false;
    }
    bool converted = true;
    for (int i = 0; i < count && converted; ++i) {
        std::string text;
        converted = Utf8FromWide(wide[i], text);
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return converted;
}

// Ctrl-C, Ctrl-Break, a closed console, a logoff or shutdown: the run ends
// as Windows' own handler ends it, with STATUS_CONTROL_C_EXIT, once no
// temporary file is left behind. A console that ignores Ctrl-C (as a parent
// may set for its children) never calls this for it.
BOOL WINAPI EndOnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        OutputFile::DiscardTemporaryFiles();
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    default:
        return FALSE;
    }
}

#else

// Ends the run as the signal would, once no temporary file is left behind.
void EndOnSignal(int signal) {
    OutputFile::DiscardTemporaryFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // delivered when the handler returns
}

void RemoveTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    // Every signal whose default action ends the process without a core,
    // and SIGQUIT.
    const int ending[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE,
                          SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF};
    for (const int signal : ending) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : ending) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        // A signal that the caller chose to ignore (nohup, a background job)
        // stays ignored; a closed pipe always ends the run, silently, with
        // the status a shell shows as 141, whatever the caller's setting.
        if (before.sa_handler != SIG_IGN || signal == SIGPIPE) {
            sigaction(signal, &action, nullptr);
        }
    }
    // Past a file-size limit (ulimit -f) a write fails with EFBIG, and the
    // run ends as on a full disk: code 1 and the reason, not a core dump.
    std::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    LayoutTerminal terminal;
    terminal.errIsTerminal = isatty(fileno(stderr)) != 0;
    terminal.outIsTerminal = isatty(fileno(stdout)) != 0;
    terminal.in = &std::cin;
#ifdef _WIN32
    SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE);
    std::vector<std::string> arguments;
    if (!Utf8Arguments(arguments)) {
        std::cerr << "morvane-layout: cannot read the command line as Unicode\n";
        return kLayoutBadInput;
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    (void)argc;
    (void)argv;
    return RunLayoutTool(static_cast<int>(pointers.size()), pointers.data(), std::cout, std::cerr,
                         terminal);
#else
    RemoveTemporaryFilesOnSignals();
    return RunLayoutTool(argc, argv, std::cout, std::cerr, terminal);
#endif
}
