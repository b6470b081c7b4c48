#include "pdf.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

QString sortieDe(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

PagePdf litPdf(const QString& path)
{
    const QString page = sortieDe("pdftotext", {"-bbox", path, "-"});
    PagePdf result;
    result.pages = static_cast<int>(page.count("<page "));
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // Where each page begins, to tell each word its page.
    QList<qsizetype> debuts;
    for (qsizetype at = page.indexOf("<page "); at >= 0; at = page.indexOf("<page ", at + 1))
        debuts.append(at);
    for (const QRegularExpressionMatch& m : word.globalMatch(page)) {
        const auto numero = std::upper_bound(debuts.begin(), debuts.end(), m.capturedStart()) - debuts.begin();
        result.mots.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(5), m.captured(3).toDouble(),
                            m.captured(4).toDouble(), static_cast<int>(numero)});
    }
    static const QRegularExpression size(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
    if (const QRegularExpressionMatch m = size.match(page); m.hasMatch()) {
        result.width = m.captured(1).toDouble();
        result.height = m.captured(2).toDouble();
    }
    return result;
}

QString ecartAuxPlaces(const PagePdf& page, const QList<Texte>& textes)
{
    constexpr double pointsParPoint = 72.0 / 600.0;
    constexpr double tolerance = 0.6; // a tenth of a millimetre and a half
    const auto trouve = [&page](const QString& text, double x, double y) -> const Mot* {
        const Mot* best = nullptr;
        for (const Mot& mot : page.mots) {
            if (mot.text == text &&
                (best == nullptr || std::hypot(mot.x - x, mot.y - y) < std::hypot(best->x - x, best->y - y)))
                best = &mot;
        }
        return best;
    };
    const Mot* m1 = trouve("M1", 0, 0);
    if (m1 == nullptr)
        return "no M1 on the page";
    // The top of a word's box lies below the top of its cell by an amount that depends on the
    // text size: the first text of each size measures it for the others.
    std::map<int, double> decalage;
    for (const Texte& texte : textes) {
        const QStringList parts = texte.text.split(' ', Qt::SkipEmptyParts);
        if (parts.isEmpty() || texte.text.startsWith(' '))
            continue; // nothing drawn, or a word that does not start at the cell's left edge
        const double x = m1->x + (texte.x - 700) * pointsParPoint;
        const double y = m1->y + (texte.y - 1100) * pointsParPoint;
        const Mot* mot = trouve(parts.first(), x, y);
        if (mot == nullptr)
            return QString("%1: not on the page").arg(texte.text);
        const double dy = decalage.try_emplace(texte.size, mot->y - y).first->second;
        if (std::abs(mot->x - x) > tolerance || std::abs(mot->y - y - dy) > tolerance)
            return QString("%1: expected at (%2, %3), printed at (%4, %5)")
                .arg(texte.text)
                .arg(x)
                .arg(y + dy)
                .arg(mot->x)
                .arg(mot->y);
    }
    return {};
}
