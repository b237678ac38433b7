/*
 * Builds what publish sends: topic levels cleaned of characters MQTT gives a meaning, and the
 * compact JSON of a data frame and of a parameter set, each stamped with IsoTime's local time and
 * offset.
 */
#include "tools/cli/PublishMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "tools/cli/ParameterDiff.h"

namespace varnek::cli {

QString TopicLevel(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!keep) c = u'_';
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString IsoTime(const QDateTime& local) {
    // offsetFromUtc is in seconds: for -19800 the minutes are 330, giving hours 5 and minutes 30,
    // so "-05:30".
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(QLatin1Char(offset < 0 ? '-' : '+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray LiveFrameJson(const LiveData& l, const QDateTime& time) {
    QJsonArray outputs;
    // One boolean per bit that OutputBits takes from the colour number.
    for (const bool on : OutputBits(l.ColorNo)) outputs.append(on);
    const QJsonObject o{
        {QStringLiteral("time"), IsoTime(time)},
        {QStringLiteral("r"), int{l.Red}},
        {QStringLiteral("g"), int{l.Green}},
        {QStringLiteral("b"), int{l.Blue}},
        {QStringLiteral("x"), int{l.X}},
        {QStringLiteral("y"), int{l.Y}},
        {QStringLiteral("int"), int{l.Int}},
        {QStringLiteral("c_no"), int{l.ColorNo}},
        {QStringLiteral("delta_c"), int{l.DeltaC}},  // signed, as the record file writes it
        {QStringLiteral("temp"), int{l.Temp}},
        {QStringLiteral("grp"), int{l.GroupNo}},
        {QStringLiteral("outputs"), outputs},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray ParameterSetJson(const LinkRecords& r, const QDateTime& time) {
    QJsonObject settings;
    // The keys are the panel labels, and the last one is "word 15". QJsonObject keeps keys sorted,
    // so the output lists the settings alphabetically, not in word order.
    for (int k = 0; k < kHeaderWords; ++k) settings.insert(SettingName(k), int{r.settings[k]});
    QJsonArray rows;
    for (int row = 0; row < kCttRows; ++row) {
        const auto i = static_cast<std::size_t>(row);
        QJsonArray values;
        // Every value of the row is written, including the fifth column that some modes leave
        // untitled.
        for (const Word v : r.ctt.CttValues[i]) values.append(int{v});
        rows.append(QJsonObject{{QStringLiteral("values"), values},
                                {QStringLiteral("group"), int{r.ctt.CttGroups[i]}}});
    }
    const QJsonObject o{{QStringLiteral("time"), IsoTime(time)},
                        {QStringLiteral("settings"), settings},
                        {QStringLiteral("rows"), rows}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace varnek::cli
