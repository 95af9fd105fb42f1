// The protected password on a real Secret Service: gnome-keyring on the private session bus that
// the desktop session of this test starts.
#include "SettingsTestSupport.h"

#include "app/CLoginApp.h"
#include "settings/PasswordSeal.h"
#include "settings/Scramble.h"
#include "settings/posix/KeyringKey.h"

#include <chrono>
#include <cstring>
#include <libsecret/secret.h>
#include <sodium.h>

namespace {

::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome(true));

// A fresh keyring has no default collection yet, and making one takes a prompt that no one
// answers here. Then the default alias is pointed at the keyring's session collection, which is
// always open, so that the program's own calls find a default collection to store in.
class OpenDefaultCollection : public ::testing::Environment {
public:
    void SetUp() override {
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
        ASSERT_NE(service, nullptr);
        SecretCollection* current = secret_collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
        if (!current || secret_collection_get_locked(current)) {
            SecretCollection* session = secret_collection_for_alias_sync(
                service, SECRET_COLLECTION_SESSION, SECRET_COLLECTION_NONE, nullptr, nullptr);
            ASSERT_NE(session, nullptr);
            ASSERT_TRUE(secret_service_set_alias_sync(service, SECRET_COLLECTION_DEFAULT, session,
                                                      nullptr, nullptr));
            g_object_unref(session);
        }
        if (current)
            g_object_unref(current);
        g_object_unref(service);
    }
};
::testing::Environment* const g_collection =
    ::testing::AddGlobalTestEnvironment(new OpenDefaultCollection);

const SecretSchema* NewSchema(const char* name) {
    return secret_schema_new(name, SECRET_SCHEMA_NONE, kKeyringPurposeAttribute,
                             SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
}

const SecretSchema* Schema() {
    static const SecretSchema* schema = NewSchema(kKeyringSchemaName);
    return schema;
}

// The schema that the releases before the app id became a build setting stored their key under.
const SecretSchema* EarlierSchema() {
    static const SecretSchema* schema = NewSchema("org.brevikon.Brevikon.Key");
    return schema;
}

// How many items of the schema `schemaName` (by default the program's) the keyring holds, asked
// of the service directly.
int KeyItems(const char* schemaName = kKeyringSchemaName) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return -1;
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schemaName);
    g_variant_builder_add(&attributes, "{ss}", kKeyringPurposeAttribute, kKeyringPurpose);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "SearchItems", g_variant_new("(a{ss})", &attributes),
        G_VARIANT_TYPE("(aoao)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        return -1;
    GVariant* unlocked = g_variant_get_child_value(reply, 0);
    GVariant* locked = g_variant_get_child_value(reply, 1);
    int count = static_cast<int>(g_variant_n_children(unlocked) + g_variant_n_children(locked));
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(reply);
    return count;
}

void ClearKeyItems() {
    for (const SecretSchema* schema : {Schema(), EarlierSchema()})
        secret_password_clear_sync(schema, nullptr, nullptr, kKeyringPurposeAttribute,
                                   kKeyringPurpose, nullptr);
}

std::string Unsealed(const PasswordSeal& seal, const std::string& word) {
    char out[256];
    std::strcpy(out, "untouched");
    return seal.Unseal(word, out, sizeof out) ? std::string(out) : std::string("(failed) ") + out;
}

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        ClearKeyItems();
    }
    void TearDown() override { ClearKeyItems(); }

    KeyStore m_keys = KeyStore::ForCurrentUser();
    PasswordSeal m_seal{m_keys};
};

TEST_F(KeyringTest, KeyIsMadeOnceAndReused) {
    SecretKey first, second, found;
    EXPECT_FALSE(FindKeyringKey(found));
    EXPECT_EQ(KeyItems(), 0);
    ASSERT_TRUE(FindOrCreateKeyringKey(first));
    ASSERT_TRUE(FindOrCreateKeyringKey(second));
    ASSERT_TRUE(FindKeyringKey(found));
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_EQ(first.bytes, found.bytes);
    EXPECT_NE(first.bytes, SecretKey().bytes);
    EXPECT_EQ(KeyItems(), 1);
}

TEST_F(KeyringTest, SealedWordRoundTripsAndNamesTheKeyring) {
    std::string word, again;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_seal.Seal("geheim \xe4\xf6\xfc", word));
    ASSERT_TRUE(m_seal.Seal("geheim \xe4\xf6\xfc", again));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(word.substr(0, 3), "k1:");
    EXPECT_NE(word, again); // a fresh nonce each time
    for (char c : word)
        EXPECT_TRUE(c > ' ' && c < 0x7f) << int(c);
    EXPECT_EQ(Unsealed(m_seal, word), "geheim \xe4\xf6\xfc");
    EXPECT_EQ(Unsealed(m_seal, again), "geheim \xe4\xf6\xfc");
    // No key file is made while the keyring answers.
    EXPECT_EQ(FileMode(KeyFile::ForCurrentUser().Path()), -1);
}

TEST_F(KeyringTest, DamagedOrForeignWordsDoNotUnseal) {
    std::string word;
    ASSERT_TRUE(m_seal.Seal("geheim", word));

    // The same password sealed with a key that is not the keyring's.
    unsigned char key[crypto_secretbox_KEYBYTES], sealed[24 + 16 + 6];
    randombytes_buf(key, sizeof key);
    randombytes_buf(sealed, 24);
    crypto_secretbox_easy(sealed + 24, reinterpret_cast<const unsigned char*>("geheim"), 6, sealed,
                          key);
    char foreign[128];
    sodium_bin2base64(foreign, sizeof foreign, sealed, sizeof sealed,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);

    std::string flipped = word;
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const std::string damaged[] = {
        flipped,
        word.substr(0, word.size() - 1),
        word + "A",
        "f1:" + word.substr(3), // names the key file, which does not exist
        "k2:" + word.substr(3),
        word.substr(3),
        "k1:",
        "k1:" + word.substr(3, 20) + " " + word.substr(23),
        std::string("k1:") + foreign,
    };
    for (const std::string& bad : damaged)
        EXPECT_EQ(Unsealed(m_seal, bad), "(failed) untouched") << bad;
}

TEST_F(KeyringTest, SettingsRoundTripKeepsThePasswordOutOfTheFile) {
    CLoginApp app;
    app.FindSettingsDir();
    ASSERT_EQ(app.WriteSettings(1, "user@example", "geheim"), TRUE);
    const std::string path = app.m_settingsDir.Bytes() + "pop3mail.ini";
    const std::string bytes = *ReadFileBytes(path);
    EXPECT_EQ(bytes.find("geheim"), std::string::npos);
    EXPECT_EQ(bytes.find(Scrambled("geheim").substr(0, 6)), std::string::npos);
    EXPECT_NE(bytes.find("\r\nk1:"), std::string::npos);

    char email[256] = {}, password[256] = {};
    int flag = 0;
    EXPECT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(email, "user@example");
    EXPECT_STREQ(password, "geheim");

    // A damaged word, and a word whose key the keyring no longer holds, give an empty password:
    // never the descrambled word.
    const std::string word = bytes.substr(bytes.find("k1:"), bytes.size() - 2 - bytes.find("k1:"));
    std::string broken = word;
    broken.back() = broken.back() == 'A' ? 'B' : 'A';
    WriteFileBytes(path, "1\r\n" + Scrambled("user@example") + "\r\n" + broken + "\r\n");
    std::strcpy(password, "untouched");
    EXPECT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(email, "user@example");
    EXPECT_STREQ(password, "");

    WriteFileBytes(path, bytes);
    ClearKeyItems();
    std::strcpy(password, "untouched");
    EXPECT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(email, "user@example");
    EXPECT_STREQ(password, "");

    // A word without the sealed prefix is an older file's scrambled password.
    WriteFileBytes(path, "1\r\n" + Scrambled("user@example") + "\r\n" + Scrambled("alt") + "\r\n");
    EXPECT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(password, "alt");
}

// The schema is named for the build's app id; a key that an earlier release stored under its own
// schema name still opens the passwords sealed with it, and no second key is made beside it.
TEST_F(KeyringTest, AKeyStoredUnderTheEarlierSchemaNameStillOpensTheSavedPassword) {
    EXPECT_STREQ(kKeyringSchemaName, BREVIKON_APP_ID ".Key");

    unsigned char key[crypto_secretbox_KEYBYTES];
    randombytes_buf(key, sizeof key);
    char keyText[sodium_base64_ENCODED_LEN(sizeof key, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(keyText, sizeof keyText, key, sizeof key, sodium_base64_VARIANT_ORIGINAL);
    ASSERT_TRUE(secret_password_store_sync(EarlierSchema(), SECRET_COLLECTION_DEFAULT,
                                           "Brevikon settings key", keyText, nullptr, nullptr,
                                           kKeyringPurposeAttribute, kKeyringPurpose, nullptr));
    // "geheim" sealed with that key, as the earlier release wrote it into pop3mail.ini.
    unsigned char sealed[crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + 6];
    randombytes_buf(sealed, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>("geheim"), 6, sealed, key);
    char word[128];
    sodium_bin2base64(word, sizeof word, sealed, sizeof sealed,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);

    CLoginApp app;
    app.FindSettingsDir();
    const std::string path = app.m_settingsDir.Bytes() + "pop3mail.ini";
    WriteFileBytes(path, "1\r\n" + Scrambled("user@example") + "\r\nk1:" + word + "\r\n");
    char email[256] = {}, password[256] = {};
    int flag = 0;
    ASSERT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(password, "geheim");

    // Saved again, the password is sealed with the same key, still found under the earlier name.
    ASSERT_EQ(app.WriteSettings(1, "user@example", "geheim"), TRUE);
    EXPECT_EQ(KeyItems(), 0);
    EXPECT_EQ(KeyItems("org.brevikon.Brevikon.Key"), 1);
    std::strcpy(password, "untouched");
    ASSERT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(password, "geheim");
    SecretKey found;
    ASSERT_TRUE(FindKeyringKey(found));
    EXPECT_EQ(0, std::memcmp(found.bytes.data(), key, sizeof key));
}

} // namespace
