#pragma once
// The device's key-value store: typed values kept in memory, written to storage by Save().

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace engine {

// A stored value keeps the type it was written with.
using StoredValue = std::variant<int32_t, float, std::string>;

// Contract shared by every back-end:
// - Getters return the given default when the key is missing or holds another type.
// - Setters change memory only; nothing reaches storage before Save().
// - Save() writes every value to storage at once: either all of it lands or, on failure,
//   storage keeps the previous saved state whole. It returns false on failure and leaves
//   the reason in LastError(). Unsaved changes are lost when the process ends.
// - Called on the main thread only; no method throws.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const = 0;
    virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual std::optional<StoredValue> Get(const std::string& key) const = 0;
    virtual bool HasKey(const std::string& key) const = 0;

    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;

    virtual bool Save() = 0;
    virtual const std::string& LastError() const = 0;
};

}  // namespace engine
