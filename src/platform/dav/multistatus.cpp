/*
 * Turns the text of a WebDAV answer into a tree of XmlNode and, where the root is a DAV:
 * multistatus, into one Resource per href it names. readXml builds the tree with a stack of open
 * elements and refuses documents nested deeper than `deepest`. readMultistatus walks only the
 * root's direct response children. It gives each href of a response that response's status and the
 * merged properties of its 2xx propstats, resolved against the address that answered.
 */
#include "platform/dav/multistatus.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace platform::dav {

namespace {
const QString davNs = QStringLiteral("DAV:");
// Deeper than any WebDAV answer: a document nested past it is refused.
constexpr int deepest = 64;
}  // namespace

// Gives the first direct child whose namespace and local name both match; a name in another
// namespace never matches.
const XmlNode* XmlNode::child(const QString& wantedNs, const QString& wantedName) const {
    for (const XmlNode& node : children)
        if (node.name == wantedName && node.ns == wantedNs) return &node;
    return nullptr;
}

// Searches depth first in document order and includes this node itself, so asking a node for its
// own name returns the node.
const XmlNode* XmlNode::find(const QString& wantedNs, const QString& wantedName) const {
    if (name == wantedName && ns == wantedNs) return this;
    for (const XmlNode& node : children)
        if (const XmlNode* found = node.find(wantedNs, wantedName)) return found;
    return nullptr;
}

// Direct children only, in document order; grandchildren with the same name are not included.
std::vector<const XmlNode*> XmlNode::all(const QString& wantedNs, const QString& wantedName) const {
    std::vector<const XmlNode*> found;
    for (const XmlNode& node : children)
        if (node.name == wantedName && node.ns == wantedNs) found.push_back(&node);
    return found;
}

std::optional<XmlNode> readXml(const QByteArray& text) {
    QXmlStreamReader reader(text);
    // The stack of elements opened but not yet closed; its size is the current depth.
    std::vector<XmlNode> open;
    std::optional<XmlNode> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                // A start tag after the root has closed, or a 65th level of nesting, makes the
                // whole document count as unreadable.
                if (root || int(open.size()) >= deepest) return std::nullopt;
                open.push_back(XmlNode{reader.namespaceUri().toString(), reader.name().toString(), {}, {}});
                break;
            case QXmlStreamReader::EndElement: {
                // The reader pairs every end tag with a start tag, so the stack is not empty here;
                // the element that closes with an empty stack left is the root.
                XmlNode done = std::move(open.back());
                open.pop_back();
                if (open.empty()) root = std::move(done);
                else open.back().children.push_back(std::move(done));
                break;
            }
            case QXmlStreamReader::Characters:
                // Text is appended, so character data split around child elements or across chunks
                // ends up joined in the parent; text outside any element is dropped.
                if (!open.empty()) open.back().text += reader.text();
                break;
            default: break;
        }
    }
    // Empty text, or text that ends before the root closes, gives no root and therefore no tree.
    if (reader.hasError() || !root) return std::nullopt;
    return root;
}

const XmlNode* Resource::prop(const QString& wantedNs, const QString& wantedName) const {
    for (const XmlNode& node : found)
        if (node.name == wantedName && node.ns == wantedNs) return &node;
    return nullptr;
}

int statusOfLine(const QString& line) {
    // "HTTP/1.1 404 Not Found" splits into words, and the second word gives 404; a line of one
    // word, or a second word that is not a number, gives 0.
    QStringList words = line.simplified().split(' ');
    return words.size() >= 2 ? words[1].toInt() : 0;
}

std::optional<Multistatus> readMultistatus(const QByteArray& text, const QUrl& url) {
    std::optional<XmlNode> root = readXml(text);
    if (!root || root->ns != davNs || root->name != QLatin1String("multistatus")) return std::nullopt;
    Multistatus answer;
    answer.url = url;
    // The sync token is read only as a direct child of the root, and trimmed of the whitespace
    // around it.
    if (const XmlNode* token = root->child(davNs, "sync-token")) answer.syncToken = token->text.trimmed();
    for (const XmlNode* response : root->all(davNs, "response")) {
        const std::vector<const XmlNode*> hrefs = response->all(davNs, "href");
        const XmlNode* status = response->child(davNs, "status");
        // A response with no href, or with any empty href, is counted once; its non-empty hrefs
        // still become resources below.
        if (hrefs.empty() || std::any_of(hrefs.begin(), hrefs.end(), [](const XmlNode* h) { return h->text.trimmed().isEmpty(); }))
            ++answer.responsesWithoutHref;
        std::vector<XmlNode> found;
        for (const XmlNode* propstat : response->all(davNs, "propstat")) {
            const XmlNode* propStatus = propstat->child(davNs, "status");
            // A propstat with no status element is taken as 200; a non-2xx propstat or one with no
            // prop contributes nothing.
            int code = propStatus ? statusOfLine(propStatus->text) : 200;
            const XmlNode* prop = propstat->child(davNs, "prop");
            if (code < 200 || code >= 300 || !prop) continue;
            for (const XmlNode& value : prop->children) found.push_back(value);
        }
        // A response may name several resources that share one status.
        for (const XmlNode* href : hrefs) {
            if (href->text.trimmed().isEmpty()) continue;
            Resource resource;
            resource.href = href->text.trimmed();
            resource.url = url.resolved(QUrl(resource.href, QUrl::TolerantMode));
            resource.status = status ? statusOfLine(status->text) : 0;
            resource.found = found;
            answer.resources.push_back(std::move(resource));
        }
    }
    return answer;
}

}  // namespace platform::dav
