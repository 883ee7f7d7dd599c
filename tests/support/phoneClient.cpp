#include "phoneClient.h"

PhoneClient::PhoneClient(const QUrl&, const QString&, const QString& password) : m_password(password) {}
bool PhoneClient::sync() { return false; }
QString PhoneClient::addContact(const QByteArray&) { return {}; }
QString PhoneClient::newContact(const std::map<QString, QString>&) { return {}; }
bool PhoneClient::edit(const QString&, const QString&, const QString&) { return false; }
bool PhoneClient::remove(const QString&) { return false; }
std::map<QString, QByteArray> PhoneClient::cards() const { return {}; }
QStringList PhoneClient::khardList() { return {}; }
QString PhoneClient::folder() const { return {}; }
bool PhoneClient::run(const QString&, const QStringList&, const QByteArray&) { return false; }
