#pragma once

#include <QSslCertificate>
#include <QSslKey>

// The certificate and key of the tests' https server. A client trusts it by adding
// certificate() to its CA certificates (it is its own authority).
namespace TestTls {

QSslCertificate certificate();
// An authority of the tests' own that signed nothing they serve.
QSslCertificate otherAuthority();
QSslKey privateKey();

} // namespace TestTls
