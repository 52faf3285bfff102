// wayfold: the desktop program. It takes no arguments of its own.
#include "app/gui/WayfoldApp.h"

int main(int argc, char** argv) {
    CWayfoldApp app(argc, argv);
    return app.InitInstance();
}
