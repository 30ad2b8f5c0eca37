// A program file that carries a version text, for the program-copy tests.
__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = PROGRAM_VERSION;

int main()
{
    return 0;
}
