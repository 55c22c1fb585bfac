#include "store/ColumnOrder.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>

namespace orvanta {

std::optional<double> NumberOfText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return std::nullopt;
    // Checked by hand: from_chars alone would take "inf", "nan" and hexadecimal forms.
    std::string plain(text);
    size_t i = 0;
    if (plain[i] == '+' || plain[i] == '-') ++i;
    const auto digits = [&] {
        const size_t from = i;
        while (i < plain.size() && plain[i] >= '0' && plain[i] <= '9') ++i;
        return i - from;
    };
    size_t mantissa = digits();
    if (i < plain.size() && (plain[i] == '.' || plain[i] == ',')) {
        plain[i++] = '.';
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < plain.size() && (plain[i] == 'e' || plain[i] == 'E')) {
        ++i;
        if (i < plain.size() && (plain[i] == '+' || plain[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != plain.size()) return std::nullopt;
    const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
    double value = 0;
    const auto [end, ec] = std::from_chars(first, plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int CompareNatural(std::string_view a, std::string_view b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    // Most pairs (dates, times, names) are decided where they first differ, without walking
    // every run of digits: the list's sort calls this a few million times.
    const size_t common = std::min(a.size(), b.size());
    size_t k = 0;
    while (k < common && a[k] == b[k]) ++k;
    if (k == common) return sign(static_cast<int>(a.size() > b.size()) - (a.size() < b.size()));
    const auto ca = static_cast<unsigned char>(a[k]);
    const auto cb = static_cast<unsigned char>(b[k]);
    const bool inRun = k > 0 && digit(a[k - 1]);
    if (!digit(a[k]) && !digit(b[k])) return ca < cb ? -1 : 1;
    if (digit(a[k]) && digit(b[k])) {
        size_t start = k;
        while (start > 0 && digit(a[start - 1])) --start;
        if (a[start] != '0' && b[start] != '0') {
            size_t endA = k;
            size_t endB = k;
            while (endA < a.size() && digit(a[endA])) ++endA;
            while (endB < b.size() && digit(b[endB])) ++endB;
            if (endA != endB) return endA < endB ? -1 : 1;
            return ca < cb ? -1 : 1;
        }
    } else if (!inRun) {
        return ca < cb ? -1 : 1;
    }
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // More significant digits is the larger number; else the first differing digit.
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j));
            if (c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

// A cell as a sort key: its class (where it stands among the others), its number, its text.
struct CellKey {
    int rank = 0;
    double number = 0;
    std::string text;
};

bool KeyLess(const CellKey& a, const CellKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.rank == 1) return a.number < b.number;
    return CompareNatural(a.text, b.text) < 0;
}

}  // namespace

std::vector<size_t> OrderByField(const SceneList& list, SceneField field, bool emptyLast,
                                 bool descending) {
    const size_t rows = list.Size();
    // Keys made once: 100 000 rows would otherwise be parsed some 3 million times.
    std::vector<CellKey> keys(rows);
    for (size_t i = 0; i < rows; ++i) {
        const std::string_view bytes = list.Bytes(field, i);
        CellKey& key = keys[i];
        if (const std::optional<double> number = NumberOfText(bytes)) {
            key.rank = 1;
            key.number = *number;
        } else if (bytes.empty()) {
            key.rank = emptyLast ? 3 : 0;
        } else {
            key.rank = 2;
            const QString text =
                QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            key.text = text.toCaseFolded().toStdString();
        }
    }
    std::vector<size_t> order(rows);
    std::iota(order.begin(), order.end(), size_t{0});
    // Equal cells keep their order either way.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return KeyLess(keys[b], keys[a]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return KeyLess(keys[a], keys[b]); });
    return order;
}

}  // namespace orvanta
