// The calls of KeyringKey.h for a program that loads the keyring's lookup from its module
// (KeyringModule.h) with GModule, once, at the first call.
#include "KeyringKey.h"
#include "KeyringModule.h"

#include <gmodule.h>
#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_path;
bool g_tried = false;
KeyringModuleFindCall g_find = nullptr;
KeyringModuleFindOrCreateCall g_findOrCreate = nullptr;
std::string g_trouble; // why the module is not there to ask

// Loads the module where that has not been tried yet; true when its calls are there.
bool Loaded() {
    std::lock_guard lock(g_mutex);
    if (!g_tried) {
        g_tried = true;
        GModule* module =
            g_path.empty()
                ? nullptr
                : g_module_open(g_path.c_str(), static_cast<GModuleFlags>(G_MODULE_BIND_LAZY |
                                                                          G_MODULE_BIND_LOCAL));
        gpointer find = nullptr, findOrCreate = nullptr;
        if (module && g_module_symbol(module, kKeyringModuleFind, &find) &&
            g_module_symbol(module, kKeyringModuleFindOrCreate, &findOrCreate)) {
            g_module_make_resident(module); // its threads may outlive any caller
            g_find = reinterpret_cast<KeyringModuleFindCall>(find);
            g_findOrCreate = reinterpret_cast<KeyringModuleFindOrCreateCall>(findOrCreate);
        } else {
            g_trouble = "the keyring cannot be asked: " +
                        (g_path.empty() ? std::string("no module named") : g_module_error());
            if (module)
                g_module_close(module);
        }
    }
    return g_find != nullptr;
}

} // namespace

void UseKeyringModule(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_path = path;
}

bool FindKeyringKey(SecretKey& key, KeyringTrouble* trouble) {
    if (Loaded())
        return g_find(&key, trouble);
    if (trouble)
        *trouble = {KeyringMiss::kFailed, g_trouble};
    return false;
}

bool FindOrCreateKeyringKey(SecretKey& key, KeyringTrouble* trouble) {
    if (Loaded())
        return g_findOrCreate(&key, trouble);
    if (trouble)
        *trouble = {KeyringMiss::kFailed, g_trouble};
    return false;
}
