#include "radicaleServer.h"

RadicaleServer::RadicaleServer() = default;
RadicaleServer::~RadicaleServer() { stop(); }
void RadicaleServer::useTls(const TestCertificate& certificate) { m_certificate = certificate; }
bool RadicaleServer::start() { return false; }
void RadicaleServer::stop() {}
bool RadicaleServer::running() const { return false; }
QString RadicaleServer::error() const { return m_error; }
void RadicaleServer::addUser(const QString&, const QString&) {}
QUrl RadicaleServer::makeAddressBook(const QString&, const QString&, const QString&) { return {}; }
QUrl RadicaleServer::url() const { return {}; }
int RadicaleServer::port() const { return m_port; }
QUrl RadicaleServer::principalUrl(const QString&) const { return {}; }
QString RadicaleServer::bookFolder(const QString&, const QString&) const { return {}; }
TestCertificate makeTestCertificate(const QString&, const QString&) { return {}; }
