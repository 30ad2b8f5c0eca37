// A program offered as an update in the tests: it notes the command line it was
// started with in $HOME/handover.txt and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = PROGRAM_VERSION;

int main(int argc, char* argv[])
{
    const char* home = std::getenv("HOME");
    if (!home)
        return 1;
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += std::string(i > 1 ? " " : "") + argv[i];
    const std::string path = std::string(home) + "/handover.txt";
    const std::string temp = path + ".part";
    FILE* file = std::fopen(temp.c_str(), "w");
    if (!file)
        return 1;
    std::fputs(line.c_str(), file);
    std::fclose(file);
    return std::rename(temp.c_str(), path.c_str()) == 0 ? 0 : 1;
}
