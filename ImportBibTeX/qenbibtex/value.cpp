// The text model: letters, words and texts, their rendering and deep copies, the accent
// dictionary and its translation, and Text::readFrom, which reads a string with the direct
// scanner of valuescanner.cpp and leaves the errors to the generated value grammar
// (valueactions.cpp).
#include "value.h"

#include "base.h"
#include "valuescanner.h"

namespace qenbib {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Appends the letter's rendering; characters, the bulk of every text, need no temporary string.
void appendContent(std::string& out, const Letter& l, ContentOptions o) {
    if (const SingleLetter* s = l.asSingle())
        out.push_back(s->character());
    else
        out += l.content(o);
}

// Takes ownership of `p` for the duration of a push_back that may throw.
template <class T> T* pushOwned(std::vector<T*>& v, T* p) {
    std::unique_ptr<T> guard(p);
    v.push_back(p);
    return guard.release();
}

template <class T> void deleteAll(std::vector<T*>& v) {
    for (T* p : v)
        delete p;
    v.clear();
}

// Clones of all the objects, in order; on failure the clones made so far are destroyed.
template <class T> std::vector<T*> cloneAll(const std::vector<T*>& source) {
    std::vector<T*> out;
    out.reserve(source.size());
    try {
        for (const T* p : source)
            out.push_back(p->clone());
    } catch (...) {
        deleteAll(out);
        throw;
    }
    return out;
}

// Replaces the objects owned by `v` with clones of those of `source`, unless both are the same.
template <class T> void assignClones(std::vector<T*>& v, const std::vector<T*>& source) {
    if (&v == &source)
        return;
    std::vector<T*> copy = cloneAll(source);
    deleteAll(v);
    v.swap(copy);
}

} // namespace

// --- Letter ---

Letter::~Letter() = default;
bool Letter::isSingle() const {
    return false;
}
bool Letter::isPseudo() const {
    return false;
}
bool Letter::isToken() const {
    return false;
}
const SingleLetter* Letter::asSingle() const {
    return nullptr;
}
const PseudoLetter* Letter::asPseudo() const {
    return nullptr;
}
const TokenLetter* Letter::asToken() const {
    return nullptr;
}
bool Letter::isTheSingle(char) const {
    return false;
}
bool Letter::isTheToken(const std::string&) const {
    return false;
}
bool Letter::hasContent(const std::string& s, ContentOptions o) const {
    return content(o) == s;
}

// --- SingleLetter ---

SingleLetter* SingleLetter::clone() const {
    return new SingleLetter(character_);
}
std::string SingleLetter::content(ContentOptions) const {
    return std::string(1, character_);
}
bool SingleLetter::isSingle() const {
    return isAsciiLetter(character_);
}
const SingleLetter* SingleLetter::asSingle() const {
    return this;
}
bool SingleLetter::isTheSingle(char c) const {
    return character_ == c;
}

// --- TokenLetter ---

TokenLetter* TokenLetter::clone() const {
    return new TokenLetter(token_);
}

std::string TokenLetter::content(ContentOptions o) const {
    if (o & NoTokens)
        return std::string();
    std::string out;
    out.reserve(token_.size() + 1);
    out.push_back('\\');
    out += token_;
    return out;
}

bool TokenLetter::isToken() const {
    return true;
}
const TokenLetter* TokenLetter::asToken() const {
    return this;
}
bool TokenLetter::isTheToken(const std::string& name) const {
    return token_ == name;
}

// --- PseudoLetter ---

PseudoLetter::PseudoLetter() : text_(new Text) {}
PseudoLetter::PseudoLetter(const PseudoLetter& other) : Letter(), text_(new Text(*other.text_)) {}
PseudoLetter::~PseudoLetter() = default;
PseudoLetter* PseudoLetter::clone() const {
    return new PseudoLetter(*this);
}

std::string PseudoLetter::content(ContentOptions o) const {
    if (o & NoBraces)
        return text_->content(o);
    std::string out(1, '{');
    out += text_->content(o);
    out.push_back('}');
    return out;
}

bool PseudoLetter::isPseudo() const {
    return true;
}
const PseudoLetter* PseudoLetter::asPseudo() const {
    return this;
}
Text* PseudoLetter::text() const {
    return text_.get();
}

// --- Word ---

Word::Word(const Word& other) : letters_(cloneAll(other.letters_)) {}

Word& Word::operator=(const Word& other) {
    assignClones(letters_, other.letters_);
    return *this;
}

Word::~Word() {
    clear();
}
void Word::clear() {
    deleteAll(letters_);
}
Letter* Word::add(Letter* l) {
    return pushOwned(letters_, l);
}
Word* Word::clone() const {
    return new Word(*this);
}

std::string Word::content(ContentOptions o) const {
    std::string out;
    for (const Letter* l : letters_)
        appendContent(out, *l, o);
    return out;
}

bool Word::hasContent(const std::string& s, ContentOptions o) const {
    return content(o) == s;
}

bool Word::hasPseudoLetters() const {
    for (const Letter* l : letters_)
        if (l->isPseudo())
            return true;
    return false;
}

// --- Text ---

Text::Text(const Text& other) : words_(cloneAll(other.words_)) {}

Text& Text::operator=(const Text& other) {
    assignClones(words_, other.words_);
    return *this;
}

Text::~Text() {
    clear();
}
void Text::clear() {
    deleteAll(words_);
}
Word* Text::add(Word* w) {
    return pushOwned(words_, w ? w : new Word);
}
Text* Text::clone() const {
    return new Text(*this);
}

std::string Text::content(ContentOptions o) const {
    std::string out;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (i > 0)
            out.push_back(' ');
        for (const Letter* l : words_[i]->letters())
            appendContent(out, *l, o);
    }
    return out;
}

bool Text::hasContent(const std::string& s, ContentOptions o) const {
    return content(o) == s;
}

namespace {

// The translation of one word, letter pair by letter pair; see Text::translate.
Word* translateWord(const Word& w, const Dictionary& d) {
    auto out = std::make_unique<Word>();
    const unsigned int n = w.nbLetters();
    bool consumed = false;
    for (unsigned int i = 0; i + 1 < n; ++i) {
        const Letter& l = *w[i];
        if (consumed) {
            consumed = false;
        } else if (const TokenLetter* t = l.asToken()) {
            auto found = d.find({t->token(), w[i + 1]->content(NoBraces)});
            if (found != d.end()) {
                for (char c : found->second)
                    out->add(new SingleLetter(c));
                consumed = true;
            }
        } else if (const PseudoLetter* p = l.asPseudo()) {
            auto group = std::make_unique<PseudoLetter>();
            for (const Word* inner : p->text()->words())
                group->text()->add(translateWord(*inner, d));
            out->add(group.release());
        } else if (l.asSingle()) {
            // Every character is kept, letters as well as digits, punctuation and 8-bit bytes.
            out->add(l.clone());
        }
    }
    if (n > 0 && !consumed)
        out->add(w[n - 1]->clone());
    return out.release();
}

Dictionary makeIsoAccents() {
    struct Row {
        char command;
        const char* arguments;    // the argument letters
        const char* replacements; // the ISO-8859-1 byte for each argument letter
    };
    static const Row rows[] = {
        {'`', "AEIOUaeiou", "\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9"},
        {'\'', "AEIOUYaeiouy", "\xC1\xC9\xCD\xD3\xDA\xDD\xE1\xE9\xED\xF3\xFA\xFD"},
        {'^', "AEIOUaeiou", "\xC2\xCA\xCE\xD4\xDB\xE2\xEA\xEE\xF4\xFB"},
        {'"', "AEIOUaeiou", "\xC4\xCB\xCF\xD6\xDC\xE4\xEB\xEF\xF6\xFC"},
        {'~', "ANOano", "\xC3\xD1\xD5\xE3\xF1\xF5"},
        {'r', "Aa", "\xC5\xE5"},
        {'c', "Cc", "\xC7\xE7"},
        {'A', "AE", "\xC5\xC6"},
        {'a', "ae", "\xE5\xE6"},
        {'s', "s", "\xDF"},
    };
    Dictionary d;
    for (const Row& row : rows)
        for (std::size_t i = 0; row.arguments[i] != '\0'; ++i)
            d.emplace(std::make_pair(std::string(1, row.command), std::string(1, row.arguments[i])),
                      std::string(1, row.replacements[i]));
    return d;
}

} // namespace

void Text::translate(const Dictionary& d) {
    Text translated;
    for (const Word* w : words_)
        translated.add(translateWord(*w, d));
    words_.swap(translated.words_);
}

const Dictionary& isoaccents() {
    // Built and filled inside the one guarded initialisation of a function-local static.
    static const Dictionary accents = makeIsoAccents();
    return accents;
}

// --- Text::readFrom ---

void Text::readFrom(const std::string& value, const std::string& splitWord) {
    clear();
    if (value.empty())
        return;
    if (detail::scanText(*this, value, splitWord))
        return;
    // Not a valid value: the generated grammar reads it again and reports the error, keeping the
    // words that are complete before it.
    detail::readTextWithGrammar(*this, value, splitWord);
}

} // namespace qenbib
