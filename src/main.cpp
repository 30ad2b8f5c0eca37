#include "CVelquinApp.h"

// The file version, where GetFileVersionText and `readelf -p .fileversion` find it.
__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = VELQUIN_VERSION_TEXT;

int main(int argc, char* argv[])
{
    return CVelquinApp::Main(argc, argv);
}
