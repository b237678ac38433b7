// What publish sends: the topic level that names a sensor, and the JSON payloads (compact, one
// object a message) of a data frame and of a parameter set.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/ParameterImage.h"

namespace varnek::cli {

// `text` as one topic level: every character other than A-Z, a-z, 0-9, '.', '_' and '-'
// becomes '_' (so never '+', '#' or '/'); an empty text becomes "_".
QString TopicLevel(const QString& text);

// ISO 8601 to the millisecond with the offset of the computer's clock:
// "2026-12-17T08:15:02.125+01:00".
QString IsoTime(const QDateTime& local);

// One data frame, the values of LiveData as the record file's lines write them:
// {"time":…,"r":…,"g":…,"b":…,"x":…,"y":…,"int":…,"c_no":…,"delta_c":…,"temp":…,"grp":…,
//  "outputs":[OUT0,OUT1,OUT2,OUT3]}
QByteArray LiveFrameJson(const LiveData& live, const QDateTime& time);

// The parameter set (SensorSettings and colour teach table):
// {"time":…,"settings":{"POWER":…,…},"rows":[{"values":[w0..w4],"group":…},…15 rows]}
QByteArray ParameterSetJson(const LinkRecords& r, const QDateTime& time);

}  // namespace varnek::cli
