/*
 * Converts file names between the system's bytes and QString without losing bytes that are not
 * UTF-8. DecodeFileName tests each position with Utf8Sequence and turns any byte that starts no
 * valid sequence into U+DC00 plus the byte. EncodeFileName turns those escapes back into single
 * bytes and encodes everything else as UTF-8. IsRegularFile stats the encoded bytes.
 */
#include "platform/FileNameBytes.h"

#include <sys/stat.h>

namespace orvanta {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when there is none.
int Utf8Sequence(const unsigned char* at, qsizetype left, char32_t& point) {
    const unsigned char lead = at[0];
    int length;
    char32_t minimum;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the bytes is invalid, so its lead and then each following
    // byte are escaped one at a time.
    if (left < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return 0;
        point = (point << 6) | (at[i] & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
    if (point < minimum || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
    return length;
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t point = 0;
        const int length = Utf8Sequence(data + i, bytes.size() - i, point);
        if (length == 0) {
            // Only bytes 0x80..0xFF get here, since every byte below 0x80 is valid alone; 0xE9,
            // for example, becomes U+DCE9.
            name.append(QChar(char16_t(kEscapeBase + data[i])));
            ++i;
            continue;
        }
        name.append(QString::fromUcs4(&point, 1));
        i += length;
    }
    return name;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = name.at(i).unicode();
        // A valid surrogate pair is encoded together, so it becomes one four-byte sequence and not
        // two separate surrogates.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            bytes += name.mid(i, 2).toUtf8();
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += char(unit - kEscapeBase);
        } else {
            bytes += QString(QChar(unit)).toUtf8();
        }
    }
    return bytes;
}

bool IsRegularFile(const QString& name) {
    struct stat status;
    // An empty name is refused without calling stat.
    return !name.isEmpty() && ::stat(EncodeFileName(name).constData(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

}  // namespace orvanta
