#pragma once
// Methods that can be called by name on an object, for callers that only know a name (an
// animation event's argument). C++ has no run-time reflection, so each type that wants this
// lists its own methods in a table: any access level, static or instance, no arguments,
// result ignored. The table is written inside the class, so private methods may be listed.
//
//   const tmpl::MethodTable& Chest::Methods() {
//       static const tmpl::MethodTable table("Chest", {
//           tmpl::MethodTable::Bind<&Chest::PlayChestOpenParticle>("PlayChestOpenParticle"),
//       });
//       return table;
//   }

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tmpl {

class Reflectable;

class MethodTable {
public:
    struct Method {
        std::string name;
        bool isStatic = false;
        void (*invoke)(Reflectable& instance) = nullptr;  // a static method ignores the instance
        const MethodTable* owner = nullptr;               // the table that lists it
    };

    // `base`, when given, is searched after this table, as methods are inherited.
    MethodTable(std::string typeName, std::vector<Method> methods, const MethodTable* base = nullptr);
    MethodTable(const MethodTable&) = delete;
    MethodTable& operator=(const MethodTable&) = delete;

    // An entry for a member function of a Reflectable class or a free/static function,
    // taking no arguments.
    template <auto F>
    static Method Bind(std::string name) {
        Method m;
        m.name = std::move(name);
        if constexpr (std::is_member_function_pointer_v<decltype(F)>) {
            using C = typename MemberClass<decltype(F)>::type;
            static_assert(std::is_base_of_v<Reflectable, C>, "list methods of the Reflectable type itself");
            m.invoke = [](Reflectable& self) { (void)(static_cast<C&>(self).*F)(); };
        } else {
            m.isStatic = true;
            m.invoke = [](Reflectable&) { (void)F(); };
        }
        return m;
    }

    const std::string& TypeName() const { return typeName_; }
    // The method of that name here or in a base table; null when there is none.
    const Method* Find(std::string_view name) const;
    // True when an object of this table's type may run methods listed in `other`.
    bool IsOrDerivesFrom(const MethodTable& other) const;

private:
    template <class>
    struct MemberClass;
    template <class R, class C>
    struct MemberClass<R (C::*)()> { using type = C; };
    template <class R, class C>
    struct MemberClass<R (C::*)() const> { using type = C; };
    template <class R, class C>
    struct MemberClass<R (C::*)() noexcept> { using type = C; };
    template <class R, class C>
    struct MemberClass<R (C::*)() const noexcept> { using type = C; };

    std::string typeName_;
    std::vector<Method> methods_;
    const MethodTable* base_;
};

// A type whose methods can be called by name. Its run-time type is its method table.
class Reflectable {
public:
    virtual ~Reflectable() = default;
    virtual const MethodTable& GetMethodTable() const = 0;
};

}  // namespace tmpl
