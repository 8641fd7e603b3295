// The PDF encrypter: reads an unprotected PDF and writes it protected (AES-256) to the output
// path. The password that opens the file comes on standard input, never on the command line, so
// that no other user can read it from the process list; the owner password is random and never
// leaves this process.
//
//   vaVEDOrizivava <input.pdf> <output.pdf> <permissions>
//
// permissions: four characters "1"/"0": printing, copying, modifying, and all three allowed.
// Exit status 0 when the protected file was written, 1 for wrong arguments, 2 when it failed.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/random.h>

namespace {

// Standard input up to its end, without one trailing line end (a password typed at a terminal).
std::string ReadPassword()
{
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// 32 random bytes as hex: an owner password nobody knows, so the permissions cannot be lifted
// with it.
bool RandomOwnerPassword(std::string& out)
{
    unsigned char bytes[32];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    static const char hex[] = "0123456789abcdef";
    out.clear();
    for (const unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return true;
}

bool ValidPermissions(const char* text)
{
    if (std::strlen(text) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (text[i] != '0' && text[i] != '1')
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || !ValidPermissions(argv[3])) {
        std::fprintf(stderr,
                     "usage: %s <input.pdf> <output.pdf> <permissions: 4 x 0/1>\n"
                     "The password is read from standard input.\n",
                     argc > 0 ? argv[0] : "vaVEDOrizivava");
        return 1;
    }
    const bool print = argv[3][0] == '1';
    const bool copy = argv[3][1] == '1';
    const bool modify = argv[3][2] == '1';

    std::string user = ReadPassword();
    std::string owner;
    if (!RandomOwnerPassword(owner)) {
        std::fprintf(stderr, "vaVEDOrizivava: no random owner password\n");
        return 2;
    }
    try {
        QPDF pdf;
        pdf.processFile(argv[1]);
        QPDFWriter writer(pdf, argv[2]);
        writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, copy, modify, modify, modify,
                                         modify, print ? qpdf_r3p_full : qpdf_r3p_none, true);
        writer.write();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vaVEDOrizivava: %s\n", e.what());
        return 2;
    }
    return 0;
}
