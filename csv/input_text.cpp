/*
 * Turns a file's raw bytes into UTF-8 text. ReadInputText settles the encoding first, from a
 * leading mark or else the caller's choice, and sends only text that is not UTF-8 through
 * ConvertToUtf8. Each conversion opens its own iconv descriptor and closes it on every return, so
 * calls share no state.
 */
#include "csv/input_text.h"

#include <iconv.h>

#include <cerrno>

namespace labeldesk {

namespace {

// An iconv conversion to UTF-8, closed with its owner.
class Converter {
  public:
    explicit Converter(const std::string& from) : Handle(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (IsOpen()) iconv_close(Handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool IsOpen() const { return Handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return Handle; }

  private:
    iconv_t Handle;
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// glibc takes an empty name as the locale's own encoding, so it is refused before iconv sees it.
bool IsKnownEncoding(const std::string& name) { return !name.empty() && Converter(name).IsOpen(); }

bool IsUtf8Name(std::string_view name) {
    std::string lower;
    for (char c : name)
        if (c != '-' && c != '_') lower += LowerAscii(c);
    return lower == "utf8";
}

bool ConvertToUtf8(std::string_view bytes, const std::string& from, std::string& utf8) {
    utf8.clear();
    const Converter converter(from);
    if (!converter.IsOpen()) return false;
    // iconv takes a pointer to non-const input, which it never writes through.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter.Get(), &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, static_cast<std::size_t>(out - buffer));
        // E2BIG only means the buffer is full: its bytes are already appended and `in` has moved
        // on, so the loop resumes there.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    // A stateful encoding may have its last shift to put out.
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(converter.Get(), nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
        return false;
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    return true;
}

InputText ReadInputText(std::string_view bytes, const std::optional<std::string>& asked) {
    struct Mark {
        std::string_view Bytes;
        const char* Encoding;
    };
    static constexpr Mark Marks[] = {
        {"\xFF\xFE", "UTF-16LE"}, {"\xFE\xFF", "UTF-16BE"}, {"\xEF\xBB\xBF", "UTF-8"}};
    InputText input;
    std::optional<std::string> encoding = asked;
    for (const Mark& mark : Marks) {
        if (!bytes.starts_with(mark.Bytes)) continue;
        bytes.remove_prefix(mark.Bytes.size());
        encoding = mark.Encoding;
        input.Marked = true;
        break;
    }
    // UTF-8 is passed on unchecked, so Broken stays false even for malformed bytes.
    if (!encoding || IsUtf8Name(*encoding)) {
        input.Text = bytes;
        return input;
    }
    input.Converted = true;
    input.Encoding = *encoding;
    // FF FE 41 00 arrives here as 41 00 in UTF-16LE and gives "A". An encoding iconv cannot open
    // also sets Broken, with Text empty.
    input.Broken = !ConvertToUtf8(bytes, *encoding, input.Text);
    return input;
}

}  // namespace labeldesk
