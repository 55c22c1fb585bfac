#include "store/ShownText.h"

namespace orvanta {

QString ShownText(const QString& text, int limit) {
    if (text.size() <= limit) return text;
    qsizetype cut = limit;
    if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
    return text.left(cut) + QChar(0x2026);
}

}  // namespace orvanta
