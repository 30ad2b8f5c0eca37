// Packs one file into a ZIP archive as a single deflated entry named after the
// file. Used at build time to make the default-settings archive compiled into
// the program. The entry's time is fixed, so the archive is the same on every build.
//
//   make-settings-zip <input file> <output zip>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zip.h>

namespace {
std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadAll(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteZip(const std::string& path, const std::string& entryName, const std::vector<char>& bytes)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2014;
    info.tmz_date.tm_mon = 0; // January
    info.tmz_date.tm_mday = 1;
    bool ok = zipOpenNewFileInZip(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_BEST_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK;
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    return ok;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input file> <output zip>\n", argv[0]);
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::vector<char> bytes;
    if (!ReadAll(input, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
    }
    // Write beside the target and rename, so a failed run leaves no half archive.
    const std::string temp = output + ".part";
    if (!WriteZip(temp, BaseName(input), bytes) || std::rename(temp.c_str(), output.c_str()) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
