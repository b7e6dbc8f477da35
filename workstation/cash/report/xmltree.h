#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

namespace workstation {

class CNodeList;
class CElement;

// The common base of everything in a shift document's tree.
class CObject {
public:
    virtual ~CObject() = default;
};

// A named node of the tree. Names and texts are held as the bytes the loader
// put in (1251 text in practice); nothing is escaped when written.
class CNode : public CObject {
public:
    CNode(QByteArray name, CElement* parent)
        : m_name(std::move(name))
        , m_parent(parent)
    {
    }

    const QByteArray& Name() const { return m_name; }
    const QByteArray& Text() const { return m_text; }
    void SetText(QByteArray text) { m_text = std::move(text); }
    CElement* Parent() const { return m_parent; }
    const CNodeList* Owner() const { return m_owner; }

private:
    friend class CNodeList;

    QByteArray m_name;
    QByteArray m_text;
    CElement* m_parent;
    const CNodeList* m_owner = nullptr;
};

// Owns its nodes in order.
class CNodeList {
public:
    CNodeList() = default;
    CNodeList(const CNodeList&) = delete;
    CNodeList& operator=(const CNodeList&) = delete;

    int32_t Count() const { return int32_t(m_nodes.size()); }
    void Clear() { m_nodes.clear(); }

protected:
    // Takes the node and returns 1; refuses a node that already sits in a list
    // (another owner would destroy it twice) with 0, leaving it with the caller.
    template<class T>
    int AppendNode(std::unique_ptr<T>& node)
    {
        if (!node || node->m_owner)
            return 0;
        node->m_owner = this;
        m_nodes.push_back(std::move(node));
        return 1;
    }
    CNode* At(int32_t index) const { return m_nodes[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<CNode>> m_nodes;
};

template<class T>
class TNodeList : public CNodeList {
public:
    int Append(std::unique_ptr<T>& node) { return AppendNode(node); }
    T* Item(int32_t index) const { return static_cast<T*>(At(index)); }
    T* Find(const QByteArray& name) const
    {
        for (int32_t i = 0; i < Count(); ++i)
            if (Item(i)->Name() == name)
                return Item(i);
        return nullptr;
    }
};

// One attribute: the node name is its name, the node text its value.
class CValue : public CNode {
public:
    using CNode::CNode;
    const QByteArray& Value() const { return Text(); }
};

class CElement : public CNode {
public:
    explicit CElement(QByteArray name, CElement* parent = nullptr)
        : CNode(std::move(name), parent)
    {
    }

    // "a.b.c" always makes three new nested elements, appended last; returns c.
    CElement* AddElement(const QByteArray& path);
    // First a, then its first b; none as soon as one name is missing.
    CElement* FindElement(const QByteArray& path) const;
    CValue* AddValue(const QByteArray& name, const QByteArray& value = {});
    CValue* FindValue(const QByteArray& name) const { return m_values.Find(name); }

    TNodeList<CElement>& Children() { return m_children; }
    const TNodeList<CElement>& Children() const { return m_children; }
    TNodeList<CValue>& Values() { return m_values; }
    const TNodeList<CValue>& Values() const { return m_values; }

    // Appends this element and its subtree to the document text.
    bool WriteElement(QByteArray& buffer) const;

private:
    TNodeList<CElement> m_children;
    TNodeList<CValue> m_values;
};

// The document root: no name, the declaration's attributes, and the code pages of
// the written document and of the text the tree holds (both 866 unless told).
class CXML : public CElement {
public:
    CXML();

    int SetEncoding(const QByteArray& name);
    int SetTextEncoding(const QByteArray& name);
    // Replaces buffer with the document; with recode, translates it from the
    // text's code page to the declared one up to the first zero byte. A byte with
    // no place in the target becomes a zero byte, where the text then ends.
    // The declared encoding read back here becomes the written code page.
    int Write(QByteArray& buffer, int recode);

    int32_t Encoding() const { return m_encoding; }
    int32_t TextEncoding() const { return m_textEncoding; }

private:
    int32_t m_encoding = 0;
    int32_t m_textEncoding = 0;
};

// The code-page number of a name ("CP866", "WIN", "KOI8-R", ...; case counts):
// 0 for 866, 1 for KOI8-R, 2 for 1251; -1 when unknown.
int32_t CodePageNumber(const QByteArray& name);

} // namespace workstation
