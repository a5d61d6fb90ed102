// The application's shared state holders: one instance of each class while the root lives,
// made the first time anybody asks for it, deleted with the root (the last made goes first,
// so a holder that follows another is gone before its source).
//
// Screens get their holders through the registry that the route table hands to every page
// builder (app/app_routes.cpp): state.holder<ThemeProvider>().
//
// Adding a holder (each issue that builds one does this, in app/app_state.cpp only):
//   1. include its header there;
//   2. write how it is made in its makeHolder() overload (constructor, start-up call not
//      waited for, or the wiring to the holder it follows);
//   3. add its explicit instantiation line, so holder<T>() links for it;
//   4. mark its row of kHolderSlots as filled.
// Asking for a class that was never added fails at link time, not at run time.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <typeindex>
#include <utility>

#include "providers/auth_provider.h"

class AppState : public QObject
{
    Q_OBJECT
public:
    explicit AppState(QObject *parent = nullptr);
    // Disposes the process-wide sync coordinator and the connectivity stream, then every
    // holder in the reverse order of its making.
    ~AppState() override;

    // The one instance of T, made on first look-up.
    template <typename T> T *holder();
    // Whether T has been made yet (tests; nothing makes it).
    template <typename T> bool has() const { return find(typeid(T)) != nullptr; }

    // Class names of the holders made so far, in the order they were made.
    QStringList madeHolders() const;

    struct Slot
    {
        const char *name;
        bool filled; // false: its issue has not built the holder yet
    };
    // The 23 holders of the application in registration order (the order in which sources
    // come before the holders that follow them).
    static QList<Slot> holderSlots();

private:
    QObject *find(std::type_index type) const;
    QObject *adopt(std::type_index type, const char *name, QObject *holder);

    struct Entry
    {
        std::type_index type;
        QString name;
        QObject *holder;
    };
    QList<Entry> m_holders;
    bool m_disposing = false;
};
