/*
 * Builds and searches a tree of menu items in which each parent owns its children, so the pointers
 * returned here are valid only while that parent lives.
 */
#include "menus.h"

void MenuItem::Append(std::unique_ptr<MenuItem> item) {
    children_.push_back(std::move(item));
}

MenuItem* MenuItem::Item(int index) const {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return children_[index].get();
}

MenuItem* MenuItem::Child(const QString& name) const {
    for (const auto& child : children_) {
        if (child->Name() == name) {
            return child.get();
        }
    }
    return nullptr;
}

// Searches depth first: a match inside an earlier menu wins over a later sibling.
MenuItem* MenuItem::Find(const QString& name) const {
    for (const auto& child : children_) {
        if (child->Name() == name) {
            return child.get();
        }
        if (MenuItem* found = child->Find(name)) {
            return found;
        }
    }
    return nullptr;
}
