// Particle-system files of every version through the writer and the
// template cache: round trips, truncations, the scratch-block size limit,
// hostile counts, cache hits, clamps, name prefixes and link resolution.
#include "Tools/ParticleWriter/ParticleWriter.h"
#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test an empty template cache and its own temporary folder. The cache is shared by the
// whole process and keyed by bare file name, so an entry left by one test could answer another's
// load.
class ParticleTemplateCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearParticleTemplates();
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array
        // rather than a literal.
        char pattern[] = "/tmp/partfiles.XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        ClearParticleTemplates();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    ParticleSystem* Load(const std::string& path, bool prefix = false)
    {
        // A refused load gives handle 0, and looking up 0 gives nullptr, so callers need to test
        // only the pointer.
        return GetParticleTemplate(LoadParticleTemplate(Z_String(path.c_str()), prefix));
    }

    std::string dir;
};

// A file with every variable part filled in.
ParticleDescription Full(uint32_t version)
{
    // The values checked later differ from the defaults, so a field that is lost or read from the
    // wrong place shows up. The names tie the parts together: emitter smoke makes type puff, whose
    // links point to type spark and emitter sparks.
    ParticleDescription d;
    d.version = version;
    d.orientationAngle = 90.0f;
    d.capacity = 77;
    d.cullRadius = 4.5f;
    d.cullCentre[2] = 2.0f;
    d.spinSpeed = 30.0f;
    ParticleWriterEmitter e;
    e.name = "smoke";
    e.type = "puff";
    e.block.emissionMode = 3;
    e.block.limit = 12;
    e.block.rate = 8.0f;
    e.block.shape = 4;
    e.block.radius = 0.5f;
    e.path = {0, 0, 0, 1, 2, 3};
    e.events = {{0.5f, 4, 7, "boom"}};
    e.startDelay = 1.5f;
    e.sequential = 1;
    e.sequentialStep = 0.25f;
    e.directionMode = 2;
    e.flatShape = 1;
    d.primary.push_back(e);
    ParticleWriterEmitter s;
    s.name = "sparks";
    s.type = "spark";
    s.hasName = true;
    d.secondary.push_back(s);
    ParticleWriterType puff;
    puff.name = "puff";
    puff.block.life = 2.5f;
    puff.block.startColor = 0x80FF0000u;
    puff.block.facingMode = 3;
    puff.stopOnChange = 1;
    puff.block2.flip = 1;
    puff.block2.attractionHold = 0.5f;
    puff.newRotationOnChange = 0;
    puff.transformLinks = {{0, "spark"}};
    puff.spawnLinks = {{0, "sparks"}};
    // Version 10 and below store only the first link of each list, so the second ones, with keys
    // other than 0, are added just where they can be kept.
    if (version >= 11) {
        puff.transformLinks.push_back({3, "nothing"});
        puff.spawnLinks.push_back({2, "sparks"});
    }
    d.types.push_back(puff);
    ParticleWriterType spark;
    spark.name = "spark";
    d.types.push_back(spark);
    d.eventData = {1, 2, 3, 4, 5, 6, 7, 8};
    return d;
}

TEST_F(ParticleTemplateCacheTest, EveryVersionRoundTrips)
{
    // ParticleWrite does not check the version, so 16 is written with the layout of 15 and has to
    // read the same. Only ParticleParseText refuses it.
    for (uint32_t version = 7; version <= 16; ++version) {
        SCOPED_TRACE(version);
        ClearParticleTemplates();
        ParticleSystem* s = Load(Put("fx" + std::to_string(version) + ".psys", ParticleWrite(Full(version))));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetCapacity(), 77u);
        EXPECT_FLOAT_EQ(s->m_CullRadius, 4.5f);
        EXPECT_FLOAT_EQ(s->m_CullOffset.z, 2.0f);
        EXPECT_FLOAT_EQ(s->m_SpinSpeed, 30.0f);
        // The orientation block turns the template until version 13 only.
        const float w = version < 14 ? std::sqrt(0.5f) : 1.0f;
        // A turn of 90 degrees has a quaternion w of cos 45 degrees, the square root of 0.5.
        // Without an orientation block w stays 1.
        EXPECT_NEAR(s->m_Orientation.w, w, 1e-5f);

        ASSERT_EQ(s->m_Primary.size(), 1u);
        ASSERT_EQ(s->m_Secondary.size(), 1u);
        ASSERT_EQ(s->m_Types.size(), 2u);
        const ParticleEmitter& e = s->m_Primary[0];
        EXPECT_TRUE(e.m_Primary);
        EXPECT_FALSE(s->m_Secondary[0].m_Primary);
        EXPECT_TRUE(e.m_Name == "smoke");
        EXPECT_EQ(e.m_Block.limit, 12u);
        EXPECT_FLOAT_EQ(e.m_Block.interval, 1.0f / 8.0f);
        ASSERT_EQ(e.m_Path.size(), 2u);
        EXPECT_FLOAT_EQ(e.m_Path[1].z, 3.0f);
        // Type names have been resolved to indexes into m_Types: puff is 0 and spark is 1.
        EXPECT_EQ(e.m_Type, 0);
        EXPECT_EQ(s->m_Secondary[0].m_Type, 1);
        // A field that the file's version lacks has to hold the loader's default, not the value
        // set in Full, hence the version tests in the expectations below.
        EXPECT_EQ(e.m_Events.size(), version >= 9 ? 1u : 0u);
        if (version >= 9) {
            EXPECT_TRUE(e.m_Events[0].name == "boom");
            EXPECT_EQ(e.m_Events[0].dataOffset, 4u);
            EXPECT_EQ(s->m_EventData.size(), 8u);
        }
        EXPECT_FLOAT_EQ(e.m_StartDelay, version >= 10 ? 1.5f : 0.0f);
        EXPECT_EQ(e.m_Sequential, version >= 10);
        EXPECT_EQ(e.m_DirectionMode, version >= 12 ? 2u : 0u);
        EXPECT_EQ(e.m_FlatShape, version >= 15);

        const ParticleType& puff = s->m_Types[0];
        EXPECT_FLOAT_EQ(puff.m_Block.life, 2.5f);
        EXPECT_EQ(puff.m_Block.startColor, 0x80FF0000u);
        EXPECT_EQ(puff.m_Block.facingMode, 3);
        EXPECT_EQ(puff.m_StopOnChange, version >= 8);
        EXPECT_EQ(puff.m_Block2.flip, version >= 10 ? 1u : 0u);
        // Full stores 0, so files from version 11 on load false, while earlier ones lack the field
        // and default to true.
        EXPECT_EQ(puff.m_NewRotationOnChange, version < 11);
        ASSERT_EQ(puff.m_TransformLinks.size(), version >= 11 ? 2u : 1u);
        ASSERT_EQ(puff.m_SpawnLinks.size(), version >= 11 ? 2u : 1u);
        // A transform link's target is an index into the types, a spawn link's an index into the
        // secondary emitters.
        EXPECT_EQ(puff.m_TransformLinks[0].target, 1);
        EXPECT_EQ(puff.m_SpawnLinks[0].target, 0);
        if (version >= 11) {
            EXPECT_EQ(puff.m_TransformLinks[1].target, -1);  // names nothing
            EXPECT_EQ(puff.m_SpawnLinks[1].key, 2u);
        }
        EXPECT_TRUE(s->m_Finite == false);  // the secondary emitter is continuous
    }
}

TEST_F(ParticleTemplateCacheTest, EveryTruncationIsRefused)
{
    for (uint32_t version = 7; version <= 15; ++version) {
        const std::vector<uint8_t> bytes = ParticleWrite(Full(version));
        // Tries every prefix, from no bytes to one short of the end, so a missing length check on
        // any field would show.
        for (size_t n = 0; n < bytes.size(); ++n) {
            ParticleSystem system;
            system.m_Name = "cut";
            ASSERT_FALSE(system.LoadFromMemory(bytes.data(), static_cast<uint32_t>(n), true))
                << "version " << version << " cut at " << n;
        }
        ParticleSystem whole;
        EXPECT_TRUE(whole.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), true));
        // Through the cache: a cut file loads nothing and caches nothing.
        for (size_t n : {size_t(9), bytes.size() / 2, bytes.size() - 1}) {
            // Nine bytes hold the two header words and one byte of the body. The three cuts share
            // one file name, so a wrongly cached entry would be returned for the next.
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
            EXPECT_EQ(LoadParticleTemplate(Z_String(Put("cut.psys", cut).c_str()), true), 0u);
        }
        EXPECT_EQ(GetParticleTemplateCount(), 0u);
    }
}

TEST_F(ParticleTemplateCacheTest, FilesLargerThanTheScratchBlockAreRefused)
{
    ParticleDescription d;
    d.version = 15;
    // Measured with no event data but including its 4-byte count, so each byte added grows the
    // file by exactly one and the total can be set to the limit.
    const size_t base = ParticleWrite(d).size();
    d.eventData.assign(ParticleFormat::kScratchBytes - base, 0xAB);
    ASSERT_EQ(ParticleWrite(d).size(), ParticleFormat::kScratchBytes);
    ParticleSystem* s = Load(Put("big.psys", ParticleWrite(d)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_EventData.size(), ParticleFormat::kScratchBytes - base);

    d.eventData.push_back(0);
    // One byte past the limit. The new file name matters, since big is already cached and would be
    // returned instead.
    EXPECT_EQ(Load(Put("bigger.psys", ParticleWrite(d))), nullptr);
}

TEST_F(ParticleTemplateCacheTest, BadHeadersAndHostileCountsAreRefused)
{
    ParticleDescription d;
    // The default version has no orientation block, which fixes the byte positions used below.
    std::vector<uint8_t> bytes = ParticleWrite(d);
    std::vector<uint8_t> old = bytes, magic = bytes, count = bytes;
    // Byte 0 is the low byte of the little-endian version, and byte 4 the first of the magic
    // number.
    old[0] = 6;
    magic[4] = 5;
    // The primary emitter count sits after the words and the 36-byte body.
    count[8 + 36] = count[8 + 37] = count[8 + 38] = count[8 + 39] = 0xFF;
    EXPECT_EQ(Load(Put("old.psys", old)), nullptr);
    EXPECT_EQ(Load(Put("magic.psys", magic)), nullptr);
    EXPECT_EQ(Load(Put("count.psys", count)), nullptr);
    EXPECT_EQ(Load(dir + "/missing.psys"), nullptr);
    ParticleDescription huge;
    huge.capacity = ParticleFormat::kMaxCapacity + 1;
    EXPECT_EQ(Load(Put("huge.psys", ParticleWrite(huge))), nullptr);
    EXPECT_EQ(Load(Put("empty.psys", {})), nullptr);
    EXPECT_EQ(GetParticleTemplateCount(), 0u);
    // Versions beyond the last layout change read as it.
    bytes[0] = 40;
    EXPECT_NE(Load(Put("new.psys", bytes)), nullptr);
}

TEST_F(ParticleTemplateCacheTest, TheCacheIsKeyedByTheBareName)
{
    mkdir((dir + "/other").c_str(), 0700);
    ParticleDescription d;
    d.capacity = 0;
    const std::string path = Put("torch.psys", ParticleWrite(d));
    // The same bare name in another folder, with another extension and other contents. The
    // capacity of 1 seen below, not 77, shows that the first file stayed in use.
    const std::string elsewhere = Put("other/torch.fx", ParticleWrite(Full(15)));
    const ParticleTemplateHandle a = LoadParticleTemplate(Z_String(path.c_str()), true);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(LoadParticleTemplate(Z_String(path.c_str()), true), a);
    EXPECT_EQ(LoadParticleTemplate(Z_String(elsewhere.c_str()), true), a);
    // Three loads give 2, so the first load is not counted and each later hit is.
    EXPECT_EQ(GetParticleTemplate(a)->m_UseCount, 2u);
    EXPECT_TRUE(GetParticleTemplate(a)->m_Name == "torch");
    EXPECT_EQ(GetParticleTemplate(a)->GetCapacity(), 1u);  // capacity 0 is taken as 1
    EXPECT_TRUE(GetParticleTemplate(a)->m_Finite);         // no emitters at all
    EXPECT_EQ(GetParticleTemplate(a + 1), nullptr);
    EXPECT_EQ(GetParticleTemplate(0), nullptr);
    ClearParticleTemplates();
    EXPECT_EQ(GetParticleTemplate(a), nullptr);
}

TEST_F(ParticleTemplateCacheTest, RatesAreClampedAndNamesPrefixed)
{
    ParticleDescription d = Full(15);
    d.primary.push_back(d.primary[0]);
    d.primary[0].block.rate = 0.0f;
    d.primary[1].block.rate = 1000.0f;
    ParticleSystem* s = Load(Put("torch.psys", ParticleWrite(d)), true);
    ASSERT_NE(s, nullptr);
    // Rate 0 is raised to 0.001 and 1000 cut to 500 before the interval is derived, giving 0.002 s
    // rather than 0.001 for the second emitter.
    EXPECT_FLOAT_EQ(s->m_Primary[0].m_Block.rate, 0.001f);
    EXPECT_FLOAT_EQ(s->m_Primary[1].m_Block.rate, 500.0f);
    EXPECT_FLOAT_EQ(s->m_Primary[1].m_Block.interval, 1.0f / 500.0f);
    // The prefix is the bare file name and an underscore. Definitions and the names that refer to
    // them change together, or the lookups below would fail.
    EXPECT_TRUE(s->m_Primary[0].m_Name == "torch_smoke");
    EXPECT_TRUE(s->m_Primary[0].m_TypeName == "torch_puff");
    EXPECT_TRUE(s->m_Types[0].m_Name == "torch_puff");
    EXPECT_TRUE(s->m_Types[0].m_SpawnLinks[0].name == "torch_sparks");
    // Prefixing keeps every link resolved.
    EXPECT_EQ(s->m_Primary[0].m_Type, 0);
    EXPECT_EQ(s->m_Types[0].m_TransformLinks[0].target, 1);
    EXPECT_EQ(s->m_Types[0].m_SpawnLinks[0].target, 0);
}

TEST(ParticleWriterTest, TextDescriptionsParseAndNameBadLines)
{
    ParticleDescription d;
    std::string error;
    ASSERT_TRUE(ParticleParseText("version 12\ncapacity 50\nemitter smoke # a comment\n type puff\n mode 3\n limit 5\n"
                                  "point 1 2 3\nparticletype puff\n life 1.5\n colour 0xFF000000 0x00FFFFFF\n",
                                  d, error))
        << error;
    EXPECT_EQ(d.version, 12u);
    ASSERT_EQ(d.primary.size(), 1u);
    EXPECT_EQ(d.primary[0].block.limit, 5u);
    EXPECT_EQ(d.primary[0].path.size(), 3u);
    ASSERT_EQ(d.types.size(), 1u);
    EXPECT_EQ(d.types[0].block.endColor, 0x00FFFFFFu);
    ParticleDescription bad;
    // The word fast is not a number, and the error carries the line it stands on, here the third.
    EXPECT_FALSE(ParticleParseText("version 15\nemitter a\n rate fast\n", bad, error));
    EXPECT_NE(error.find("line 3"), std::string::npos);
    // Only versions the reader reads are written.
    for (const char* version : {"version 6\n", "version 16\n", "version 99\n"}) {
        // The version is checked after the last line. The parser does not reset bad between calls,
        // but each of these texts sets the version anew.
        EXPECT_FALSE(ParticleParseText(version, bad, error)) << version;
        EXPECT_NE(error.find("is not 7..15"), std::string::npos) << error;
    }
}

}  // namespace
