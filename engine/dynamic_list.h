// CDynamicList: the program's singly linked, indexed list of item pointers with a cursor.
// A node may own its item (deleted with the node) or only point at it.
#pragma once

template <typename T>
class CDynamicNode;

template <typename T>
class CDynamicList {
public:
    CDynamicList() = default;
    virtual ~CDynamicList() { Clear(); }

    CDynamicList(const CDynamicList&) = delete;
    CDynamicList& operator=(const CDynamicList&) = delete;

    // Appends item at the tail; returns the new count, or 0 (nothing added) for a null item.
    int Add(T* item, bool owns);

    void MoveFirst() { cursor_ = head_; }
    bool IsValid() const { return cursor_ != nullptr; }
    // The cursor's item; throws "DynamicList is out of bounds" when the cursor is past the end.
    T* Current() const;
    // Advances the cursor; it stays null once past the end.
    void MoveNext();
    int GetCount() const { return count_; }
    // The index-th item from the head; throws "DynamicList is out of bounds" past the end.
    T* GetAt(int index) const;

    // Destroys every node (owned items with them) and empties the list.
    void Clear();

private:
    int count_ = 0;
    CDynamicNode<T>* head_ = nullptr;
    CDynamicNode<T>* tail_ = nullptr;
    CDynamicNode<T>* cursor_ = nullptr;
};

// One node per item: no virtual functions, so a node is three words (the lists hold one per
// register slot of every logical processor).
template <typename T>
class CDynamicNode {
public:
    CDynamicNode(T* item, bool owns) : item(item), owns(owns) {}
    ~CDynamicNode() {
        if (owns) {
            delete item;
        }
    }

    CDynamicNode(const CDynamicNode&) = delete;
    CDynamicNode& operator=(const CDynamicNode&) = delete;

    T* item;
    CDynamicNode* next = nullptr;
    bool owns;
};

inline constexpr const char* kDynamicListOutOfBounds = "DynamicList is out of bounds";

template <typename T>
int CDynamicList<T>::Add(T* item, bool owns) {
    if (item == nullptr) {
        return 0;
    }
    auto* node = new CDynamicNode<T>(item, owns);
    if (tail_ == nullptr) {
        head_ = node;
    } else {
        tail_->next = node;
    }
    tail_ = node;
    return ++count_;
}

template <typename T>
T* CDynamicList<T>::Current() const {
    if (cursor_ == nullptr) {
        throw kDynamicListOutOfBounds;
    }
    return cursor_->item;
}

template <typename T>
void CDynamicList<T>::MoveNext() {
    if (cursor_ != nullptr) {
        cursor_ = cursor_->next;
    }
}

template <typename T>
T* CDynamicList<T>::GetAt(int index) const {
    CDynamicNode<T>* node = index < 0 ? nullptr : head_;
    for (int i = 0; node != nullptr && i < index; ++i) {
        node = node->next;
    }
    if (node == nullptr) {
        throw kDynamicListOutOfBounds;
    }
    return node->item;
}

template <typename T>
void CDynamicList<T>::Clear() {
    CDynamicNode<T>* node = head_;
    while (node != nullptr) {
        CDynamicNode<T>* next = node->next;
        delete node;
        node = next;
    }
    count_ = 0;
    head_ = tail_ = cursor_ = nullptr;
}
