// brevikon-keyring.so: the keyring's lookup, with libsecret, for the loader of KeyringModule.h.
#include "KeyringModule.h"
#include "KeyringKey.h"

#define KEYRING_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

KEYRING_MODULE_EXPORT bool KeyringModuleFind(SecretKey* key, KeyringTrouble* trouble) {
    return FindKeyringKey(*key, trouble);
}

KEYRING_MODULE_EXPORT bool KeyringModuleFindOrCreate(SecretKey* key, KeyringTrouble* trouble) {
    return FindOrCreateKeyringKey(*key, trouble);
}
