#pragma once

#include <QString>

namespace vantelo::path {

// Path helpers with the rules of a POSIX path library.
QString join(const QString& a, const QString& b);
QString join(const QString& a, const QString& b, const QString& c);
// Last component ("" for "/").
QString basename(const QString& p);
// Last component without its extension.
QString basenameWithoutExtension(const QString& p);
// Folder part ("." when there is none).
QString dirname(const QString& p);
// Extension of the last component including the dot, exactly as written; "" when the name has
// no dot, or its only dot leads the name (".profile").
QString extension(const QString& p);
// Removes redundant separators and "." segments and resolves ".." lexically; letter case kept.
QString normalize(const QString& p);
bool equals(const QString& a, const QString& b);
// True when `child` lies strictly inside `parent` (lexically, after normalisation).
bool isWithin(const QString& parent, const QString& child);
QString absolute(const QString& p);

}  // namespace vantelo::path
