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
    const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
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
