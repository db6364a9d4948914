#pragma once

#include <QString>

namespace screens {

// The sign-in page's e-mail address syntax check: a dot-atom or quoted local part of at most
// 64 characters, "@", and a domain of at least two dot-separated labels or a bracketed IPv4
// or "IPv6:" literal; the whole address shorter than 255 characters. Characters beyond
// ASCII count as letters, so international addresses pass.
bool isValidEmail(const QString &address);

} // namespace screens
