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

const SecretSchema* Schema() {
    static const SecretSchema* schema =
        secret_schema_new(kKeyringSchemaName, SECRET_SCHEMA_NONE, kKeyringPurposeAttribute,
                          SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// How many items of the program's schema the keyring holds, asked of the service directly.
int KeyItems() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return -1;
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", kKeyringSchemaName);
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
    secret_password_clear_sync(Schema(), nullptr, nullptr, kKeyringPurposeAttribute,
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

} // namespace
