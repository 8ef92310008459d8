/*
 * Starts the framework, hands WinMain's arguments to a DemoApp and exits with Run's result, or
 * with -1 when the framework does not start.
 */
#include <windows.h>

#include "DemoApp.h"

using namespace morvane;
using namespace vellix;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
    if (!InitFramework()) {
        return -1;
    }
    DemoApp app;
    app.hInstance = hInstance;
    app.cmdLine = cmdLine;
    app.cmdShow = cmdShow;
    return app.Run();
}
