#pragma once
// WebDAV's answers read through QXmlStreamReader: an element tree small
// enough to walk, and a multistatus (RFC 4918) as its resources with the
// properties the server found for each.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace platform::dav {

struct XmlNode {
    QString ns;
    QString name;
    QString text;   // the character data directly inside
    std::vector<XmlNode> children;

    const XmlNode* child(const QString& ns, const QString& name) const;
    // At any depth below.
    const XmlNode* find(const QString& ns, const QString& name) const;
    std::vector<const XmlNode*> all(const QString& ns, const QString& name) const;
};

// The document's root element; nothing where the text is not well-formed XML.
std::optional<XmlNode> readXml(const QByteArray& text);

struct Resource {
    QString href;          // as the server wrote it
    QUrl url;              // resolved against the request's address
    int status = 0;        // the response's own status, 0 where it gave none
    std::vector<XmlNode> found;   // the properties of its 2xx propstats

    const XmlNode* prop(const QString& ns, const QString& name) const;
};

struct Multistatus {
    QUrl url;                        // the address that answered
    std::vector<Resource> resources;
    QString syncToken;
    QByteArray errorBody;            // an answer that was not a multistatus, kept for its error element
    int responsesWithoutHref = 0;    // responses that name no resource
};

// The status code of "HTTP/1.1 404 Not Found"; 0 where there is none.
int statusOfLine(const QString& line);
// Nothing where the text is not a DAV: multistatus.
std::optional<Multistatus> readMultistatus(const QByteArray& text, const QUrl& url);

}  // namespace platform::dav
