/*
 * Turns the text of a stored form into a tree of StoredObject values, or throws EStoredFormError
 * at the first thing it cannot accept. Lexer makes tokens from the characters, and Parser asks for
 * them one at a time, recursing for nested objects. Values are kept by their spelling, as an
 * integer, string, name or set of names; whether a class or property exists is not checked here.
 * Both classes use lex_.item, which Parser sets to the object or property being read so that
 * errors can name it.
 */
#include "vcl/stored_form_parser.h"

#include "vcl/loader.h"

#include <cctype>
#include <cstdint>

namespace {

// `kind` tells whether `text` or `integer` holds the value. A default Token means the end of the
// text, and Read returns it there with the line filled in.
struct Token {
    enum class Kind { End, Ident, Integer, String, Symbol };
    Kind kind = Kind::End;
    std::string text; // Ident: the name (dots included); String: the decoded text; Symbol: it
    std::int64_t integer = 0;
    int line = 0;
};

// The cast matters here and in the tests below: the <cctype> functions are undefined for negative
// values, which a plain char can hold for bytes above 0x7F.
bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Ignores case by folding `a` alone, so `b` must be given in lower case. Both must end together:
// "ends" does not match "end".
bool SameWord(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

// Expects a code of at most 0x10FFFF, which ReadString ensures. The first byte carries the length
// mark and the top bits, the following ones six bits each: 0xE9 becomes C3 A9, and 0x20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Splits the text into tokens with one token of lookahead. It keeps references to the text and the
// form name, so both must outlive it.
class Lexer {
  public:
    Lexer(const std::string& text, const std::string& formName)
        : text_(text), formName_(formName) {}

    // The reference points at next_, which a later read overwrites. Callers must be done with it
    // before they read on; Take returns a copy for tokens needed longer.
    const Token& Peek() {
        if (!peeked_) {
            next_ = Read();
            peeked_ = true;
        }
        return next_;
    }
    Token Take() {
        Peek();
        peeked_ = false;
        return next_;
    }
    // The item an error reports: set by the parser to what it is reading.
    std::string item;

    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw EStoredFormError(StoredFormMessage(formName_, line, item, what));
    }

  private:
    // Past the end this gives '\0', which matches none of the characters tested for, so lookahead
    // needs no bounds check of its own.
    char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    // Line feeds are passed here and nowhere else, so this is where lines are counted. CR LF
    // counts once, because CR is a plain blank.
    void SkipBlanks() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
                return;
            }
            ++pos_;
        }
    }

    Token Read() {
        SkipBlanks();
        Token t;
        t.line = line_;
        if (pos_ >= text_.size()) return t;
        char c = text_[pos_];
        if (IsIdentStart(c)) {
            t.kind = Token::Kind::Ident;
            ReadIdent(t.text);
            // A dot joins two names when the second follows directly, so Font.Name is one token.
            while (At(pos_) == '.' && IsIdentStart(At(pos_ + 1))) {
                t.text += '.';
                ++pos_;
                ReadIdent(t.text);
            }
            return t;
        }
        // Tested before the symbols: a sign directly before a digit or $ begins a number, and any
        // other '+' is the symbol that joins strings.
        if (IsDigit(c) || c == '$' ||
            ((c == '-' || c == '+') && (IsDigit(At(pos_ + 1)) || At(pos_ + 1) == '$'))) {
            t.kind = Token::Kind::Integer;
            t.integer = ReadInteger();
            return t;
        }
        if (c == '\'' || c == '#') {
            t.kind = Token::Kind::String;
            t.text = ReadString();
            return t;
        }
        if (c == '=' || c == ':' || c == '[' || c == ']' || c == ',' || c == '+') {
            t.kind = Token::Kind::Symbol;
            t.text = std::string(1, c);
            ++pos_;
            return t;
        }
        if (c == '(' || c == '{' || c == '<')
            Fail(line_,
                 std::string("lists, collections and binary data ('") + c + "') are not supported");
        // Bytes outside printable ASCII are reported by number, since they might not show in a
        // message.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            Fail(line_,
                 "unexpected character code " + std::to_string(static_cast<unsigned char>(c)));
        Fail(line_, std::string("unexpected character '") + c + "'");
    }

    void ReadIdent(std::string& out) {
        while (pos_ < text_.size() && IsIdentChar(text_[pos_]))
            out += text_[pos_++];
    }

    // Decimal or $hex, with an optional sign. Eight hex digits are a 32-bit pattern
    // ($80000005 is a system colour, a negative 32-bit value).
    std::int64_t ReadInteger() {
        bool negative = false;
        if (text_[pos_] == '-' || text_[pos_] == '+') negative = text_[pos_++] == '-';
        std::uint64_t value = 0;
        int digits = 0;
        bool tooLarge = false;
        bool hex = At(pos_) == '$';
        if (hex) {
            ++pos_;
            while (IsHexDigit(At(pos_))) {
                char d = static_cast<char>(std::tolower(static_cast<unsigned char>(At(pos_++))));
                // Checked before the multiplication, because an unsigned value wraps silently. The
                // flag stays set, so later digits cannot hide the overflow.
                if (value > (UINT64_MAX >> 4)) tooLarge = true;
                value = value * 16 + static_cast<unsigned>(IsDigit(d) ? d - '0' : d - 'a' + 10);
                ++digits;
            }
        } else {
            while (IsDigit(At(pos_))) {
                // (UINT64_MAX - 9) / 10 is the largest value that can take one more digit, even a
                // 9, without wrapping.
                if (value > (UINT64_MAX - 9) / 10) tooLarge = true;
                value = value * 10 + static_cast<unsigned>(At(pos_++) - '0');
                ++digits;
            }
        }
        if (digits == 0) Fail(line_, "a number needs digits after $");
        if (At(pos_) == '.' && IsDigit(At(pos_ + 1)))
            Fail(line_, "fractional numbers are not supported");
        // Refuses text such as 12abc, which would otherwise split into a number and a name.
        if (IsIdentChar(At(pos_))) Fail(line_, "malformed number");
        // Going through int32_t turns $80000005 into -2147483643, while $FF stays 255. Leading
        // zeros count as digits, so $0080000005 has ten and stays positive, at 2147483653.
        if (hex && digits <= 8) {
            auto pattern = static_cast<std::int64_t>(
                static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
            return negative ? -pattern : pattern;
        }
        // The negative side reaches one further: 9223372036854775808 is accepted after a minus. It
        // is returned as INT64_MIN directly, because int64_t cannot hold the positive value to
        // negate.
        if (tooLarge || value > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0))
            Fail(line_, "number out of range");
        if (!negative) return static_cast<std::int64_t>(value);
        return value == static_cast<std::uint64_t>(INT64_MAX) + 1
                   ? INT64_MIN
                   : -static_cast<std::int64_t>(value);
    }

    // Quoted pieces ('' for a quote) and #nn character codes, run together: 'abc'#13#10'def'.
    std::string ReadString() {
        std::string out;
        while (At(pos_) == '\'' || At(pos_) == '#') {
            if (text_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    // A piece must close on its own line. The line end is not consumed, so line_
                    // still names the line of the open quote.
                    if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                        Fail(line_, "unterminated string");
                    char c = text_[pos_++];
                    if (c == '\'') {
                        // Two quotes in a row stand for one, so 'it''s' reads as it's; a single
                        // quote closes the piece.
                        if (At(pos_) != '\'') break;
                        ++pos_;
                    }
                    out += c;
                }
            } else {
                ++pos_;
                bool hex = At(pos_) == '$';
                if (hex) ++pos_;
                std::uint32_t code = 0;
                int digits = 0;
                while (hex ? IsHexDigit(At(pos_)) : IsDigit(At(pos_))) {
                    char d =
                        static_cast<char>(std::tolower(static_cast<unsigned char>(At(pos_++))));
                    code = code * (hex ? 16 : 10) +
                           static_cast<unsigned>(IsDigit(d) ? d - '0' : d - 'a' + 10);
                    // Testing after each digit keeps `code` small enough that the next
                    // multiplication by 16 cannot overflow 32 bits.
                    if (code > 0x10FFFF) Fail(line_, "character code out of range");
                    ++digits;
                }
                if (digits == 0) Fail(line_, "# needs a character code");
                AppendUtf8(out, code);
            }
        }
        return out;
    }

    const std::string& text_;
    const std::string& formName_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Token next_;
    bool peeked_ = false;
};

// Deeper nesting is no design but a damaged text; the limit keeps recursion bounded.
constexpr int kMaxNesting = 200;

// Recursive descent over the tokens. lex_.item has to be right before a token is read, not just
// before Parser's own checks, since the lexer can fail while reading and puts that item in its
// message.
class Parser {
  public:
    Parser(const std::string& text, const std::string& formName) : lex_(text, formName) {}

    // Accepts exactly one object; whatever follows its end is refused rather than ignored.
    StoredObject ParseRoot() {
        const Token& first = lex_.Peek();
        if (first.kind == Token::Kind::End) lex_.Fail(first.line, "the form is empty");
        StoredObject root = ParseObject();
        const Token& rest = lex_.Peek();
        lex_.item = root.name.empty() ? root.className : root.name;
        if (rest.kind != Token::Kind::End)
            lex_.Fail(rest.line, "unexpected " + Describe(rest) + " after the final end");
        return root;
    }

  private:
    static std::string Describe(const Token& t) {
        switch (t.kind) {
        case Token::Kind::End:
            return "end of text";
        case Token::Kind::Ident:
            return "'" + t.text + "'";
        case Token::Kind::Integer:
            return "number " + std::to_string(t.integer);
        case Token::Kind::String:
            return "string";
        case Token::Kind::Symbol:
            return "'" + t.text + "'";
        }
        return "token";
    }

    static bool IsSymbol(const Token& t, char c) {
        return t.kind == Token::Kind::Symbol && t.text.size() == 1 && t.text[0] == c;
    }

    bool IsPlainIdent(const Token& t) {
        return t.kind == Token::Kind::Ident && t.text.find('.') == std::string::npos;
    }

    // Reads from the object keyword to the matching end, both included. The root has depth 0, so
    // 200 levels below it pass and level 201 fails before its contents are read.
    StoredObject ParseObject(int depth = 0) {
        Token keyword = lex_.Take();
        if (depth > kMaxNesting)
            lex_.Fail(keyword.line,
                      "objects nested more than " + std::to_string(kMaxNesting) + " deep");
        if (keyword.kind == Token::Kind::Ident &&
            (SameWord(keyword.text, "inherited") || SameWord(keyword.text, "inline")))
            lex_.Fail(keyword.line, "'" + keyword.text + "' objects are not supported");
        if (keyword.kind != Token::Kind::Ident || !SameWord(keyword.text, "object"))
            lex_.Fail(keyword.line, "expected 'object', found " + Describe(keyword));
        StoredObject obj;
        obj.line = keyword.line;
        Token first = lex_.Take();
        if (!IsPlainIdent(first))
            lex_.Fail(first.line, "expected a component name, found " + Describe(first));
        // The colon decides what the first word was: in "object Button1: TButton" it is the
        // component's name, in "object TPanel" the class.
        if (IsSymbol(lex_.Peek(), ':')) {
            lex_.Take();
            Token cls = lex_.Take();
            lex_.item = first.text;
            if (!IsPlainIdent(cls))
                lex_.Fail(cls.line, "expected a class name, found " + Describe(cls));
            obj.name = first.text;
            obj.className = cls.text;
        } else {
            obj.className = first.text; // an unnamed component
        }
        const std::string objItem = obj.name.empty() ? obj.className : obj.name;
        for (;;) {
            // Set again on each turn, because the property or nested object just read has left its
            // own name there.
            lex_.item = objItem;
            const Token& t = lex_.Peek();
            if (t.kind == Token::Kind::End)
                lex_.Fail(t.line,
                          "missing 'end' of the object begun on line " + std::to_string(obj.line));
            if (t.kind != Token::Kind::Ident)
                lex_.Fail(t.line, "expected a property name, found " + Describe(t));
            if (SameWord(t.text, "end")) {
                lex_.Take();
                return obj;
            }
            // Objects of the two refused kinds go the same way, so that ParseObject rejects them
            // with its own message instead of their being taken for property names.
            if (SameWord(t.text, "object") || SameWord(t.text, "inherited") ||
                SameWord(t.text, "inline")) {
                obj.children.push_back(ParseObject(depth + 1));
                continue;
            }
            Token name = lex_.Take();
            lex_.item = objItem + "." + name.text;
            if (!obj.children.empty())
                lex_.Fail(name.line, "stored values must come before the nested objects");
            Token eq = lex_.Take();
            if (!IsSymbol(eq, '='))
                lex_.Fail(eq.line, "expected '=' after the property name, found " + Describe(eq));
            obj.properties.push_back(
                StoredProperty{name.text, ParseValue(eq.line, objItem), name.line});
        }
    }

    // The value must begin on the line of its '='. Without that check, a property with no value
    // would swallow the name on the next line as its identifier.
    StoredValue ParseValue(int equalsLine, const std::string& objItem) {
        if (lex_.Peek().line != equalsLine)
            lex_.Fail(equalsLine, "expected a value, found the end of the line");
        Token t = lex_.Take();
        StoredValue v;
        switch (t.kind) {
        case Token::Kind::Integer:
            v.kind = StoredValue::Kind::Integer;
            v.integer = t.integer;
            break;
        case Token::Kind::Ident:
            v.kind = StoredValue::Kind::Ident;
            v.text = t.text;
            break;
        case Token::Kind::String:
            v.kind = StoredValue::Kind::String;
            v.text = t.text;
            // Long texts continue on the next line after a '+'.
            while (IsSymbol(lex_.Peek(), '+')) {
                lex_.Take();
                Token more = lex_.Take();
                if (more.kind != Token::Kind::String)
                    lex_.Fail(more.line, "expected a string after '+', found " + Describe(more));
                v.text += more.text;
            }
            break;
        case Token::Kind::Symbol:
            if (IsSymbol(t, '[')) {
                v.kind = StoredValue::Kind::Set;
                ParseSetElements(v);
                break;
            }
            [[fallthrough]];
        case Token::Kind::End:
            lex_.Fail(t.line, "expected a value, found " + Describe(t));
        }
        // The next item must begin on a later line; reading it is part of the object.
        const std::string valueItem = lex_.item;
        lex_.item = objItem;
        const Token& next = lex_.Peek();
        // A token left over on the value's line is blamed on the property again: "Left = 5 6"
        // fails with the property as the item.
        lex_.item = valueItem;
        if (next.kind != Token::Kind::End && next.line == t.line)
            lex_.Fail(next.line, "unexpected " + Describe(next) + " after the value");
        return v;
    }

    // Starts after the '['. "[]" leaves the set empty, and a comma must be followed by another
    // name, so "[a,]" fails. Names are kept in written order, and duplicates are not looked for.
    void ParseSetElements(StoredValue& v) {
        if (IsSymbol(lex_.Peek(), ']')) {
            lex_.Take();
            return;
        }
        for (;;) {
            Token e = lex_.Take();
            if (!IsPlainIdent(e)) lex_.Fail(e.line, "expected a set element, found " + Describe(e));
            v.set.push_back(e.text);
            Token sep = lex_.Take();
            if (IsSymbol(sep, ']')) return;
            if (!IsSymbol(sep, ','))
                lex_.Fail(sep.line, "expected ',' or ']' in the set, found " + Describe(sep));
        }
    }

    Lexer lex_;
};

} // namespace

std::string StoredFormMessage(const std::string& formName, int line, const std::string& item,
                              const std::string& what) {
    std::string m = formName + " line " + std::to_string(line) + ": ";
    // Nothing has been named yet when the form is empty, so the item and its colon are left out.
    if (!item.empty()) m += item + ": ";
    return m + what;
}

StoredObject ParseStoredForm(const std::string& text, const std::string& formName) {
    return Parser(text, formName).ParseRoot();
}
