/*
 * Records a world's vessels and, if asked, its bodies as poses over time, and writes them as a
 * binary glTF scene. Each call of frame adds one sample, with positions taken relative to a chosen
 * origin and poses converted to glTF's axes; glb then hands the tracks to a Builder, which packs
 * meshes, nodes and animations into one buffer. After a frame the vessel tracks it leaves with
 * poses have one pose per entry of times_, and group poses lie sample after sample, one per group.
 * When the samples grow too many they are thinned and the spacing widened.
 */
#include "host/view/gltf_scene.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "host/base/utf8.h"
#include "host/physics/geometry.h"
#include "host/view/shown_mesh.h"

namespace vk::host {

namespace {

using Pose = SceneRecorder::Pose;

// ---- From the host's left-handed frames to glTF's: x negated.

VECTOR3 to_gltf(VECTOR3 p) {
  return {-p.x, p.y, p.z};
}

// The mirror is applied on both sides of the matrix, so an entry changes sign only when exactly
// one of its indices is the x axis: m[0][1] flips, while m[0][0] and m[1][2] stay. A rotation
// therefore stays a rotation.
Mat3 to_gltf(const Mat3 &m) {
  Mat3 r = m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if ((i == 0) != (j == 0)) r.m[i][j] = -m.m[i][j];
  return r;
}

// A unit quaternion (x, y, z, w) of a rotation matrix.
void quaternion(const Mat3 &r, float out[4]) {
  // Each branch divides by four times one component of the quaternion, and the tests pick a
  // component that is not near zero. The identity has trace 3, so s is 4 and w is 1. A half turn
  // about x has diagonal 1, -1, -1 and trace -1; the second branch gives s = 4, x = 1 and w = 0.
  const auto &m = r.m;
  double q[4];
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    const double s = 2 * std::sqrt(trace + 1);
    q[3] = s / 4;
    q[0] = (m[2][1] - m[1][2]) / s;
    q[1] = (m[0][2] - m[2][0]) / s;
    q[2] = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
    q[3] = (m[2][1] - m[1][2]) / s;
    q[0] = s / 4;
    q[1] = (m[0][1] + m[1][0]) / s;
    q[2] = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
    q[3] = (m[0][2] - m[2][0]) / s;
    q[0] = (m[0][1] + m[1][0]) / s;
    q[1] = s / 4;
    q[2] = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
    q[3] = (m[1][0] - m[0][1]) / s;
    q[0] = (m[0][2] + m[2][0]) / s;
    q[1] = (m[1][2] + m[2][1]) / s;
    q[2] = s / 4;
  }
  // Takes out the rounding left in the matrix, since glTF wants unit quaternions.
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(q[k] / n);
}

// An affine map of the host's frame as translation, rotation and scale in glTF's: the
// linear part taken as rotation times a scale along the axes (which is what the host's
// rotations, translations and axis scales compose to).
Pose pose_of(const Affine &a) {
  // The length of each column of the linear part is the scale along that axis, and the column
  // divided by it is a column of the rotation.
  Pose p;
  const Mat3 l = to_gltf(a.linear);
  const VECTOR3 t = to_gltf(a.offset);
  p.t[0] = float(t.x), p.t[1] = float(t.y), p.t[2] = float(t.z);
  Mat3 r;
  double s[3];
  for (int j = 0; j < 3; ++j) {
    const VECTOR3 c = l.column(j);
    s[j] = length(c);
    // A column of almost no length has no direction to keep, so the plain axis stands in and a
    // division by zero is avoided; the tiny scale itself is kept.
    const VECTOR3 u =
        s[j] > 1e-12 ? c / s[j] : VECTOR3{j == 0 ? 1.0 : 0, j == 1 ? 1.0 : 0, j == 2 ? 1.0 : 0};
    r.m[0][j] = u.x, r.m[1][j] = u.y, r.m[2][j] = u.z;
  }
  // A mirror is a negative scale, not a rotation.
  const double det = dot(r.column(0), cross(r.column(1), r.column(2)));
  // Turning over the x column together with its scale leaves their product unchanged and makes the
  // determinant positive, which the quaternion needs.
  if (det < 0) {
    s[0] = -s[0];
    for (int i = 0; i < 3; ++i) r.m[i][0] = -r.m[i][0];
  }
  quaternion(r, p.r);
  for (int k = 0; k < 3; ++k) p.s[k] = float(s[k]);
  return p;
}

// Scale zero shrinks the node and its children to a point, because core glTF has no visibility to
// animate. Translation and rotation are kept.
Pose hidden(Pose p) {
  p.s[0] = p.s[1] = p.s[2] = 0;
  return p;
}

// Where the scene's origin lies: the reference vessel or body, else the focus vessel, else
// the first vessel, else the global origin.
VECTOR3 origin(const World &world, const std::string &reference) {
  // A name is looked up among the vessels before the bodies, and one that matches neither throws
  // instead of falling back to the focus.
  if (!reference.empty()) {
    if (const Vessel *v = world.find_vessel(reference)) return v->global_pos();
    if (const Body *b = world.find_body(reference)) return b->pos;
    throw std::runtime_error("--gltf-origin: no vessel or body named \"" + reference +
                             "\" to place the scene around");
  }
  if (const Vessel *f = world.focus()) return f->global_pos();
  const std::vector<const Vessel *> all = world.vessels();
  return all.empty() ? VECTOR3{0, 0, 0} : all.front()->global_pos();
}

// ---- Writing the model.

class Builder {
 public:
  // The parts of a glTF model refer to each other by index, so the methods that add a part return
  // its index here.
  tinygltf::Model model;

  Builder() {
    model.asset.version = "2.0";
    model.asset.generator = "vesselkit vesselhost";
    // The one buffer, index 0, that holds the data of every view.
    model.buffers.emplace_back();
  }

  int view(const void *data, std::size_t bytes, int target) {
    // Offsets are padded to a multiple of 4, as the floats and 32-bit indices stored here require:
    // a buffer of 10 bytes grows to 12 first. The offset must be read after the padding and before
    // the new bytes go in.
    auto &buf = model.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = buf.size();
    v.byteLength = bytes;
    // A target of 0 means none, as for animation data, which is not vertex or index data.
    v.target = target;
    const auto *p = static_cast<const unsigned char *>(data);
    buf.insert(buf.end(), p, p + bytes);
    model.bufferViews.push_back(v);
    return int(model.bufferViews.size() - 1);
  }

  // Floats, `width` to an element; with their bounds when `bounds`.
  int floats(const std::vector<float> &data, int width, int target, bool bounds) {
    tinygltf::Accessor a;
    a.bufferView = view(data.data(), data.size() * sizeof(float), target);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    // Counts elements, not floats: 12 floats of width 3 are 4 elements.
    a.count = data.size() / std::size_t(width);
    a.type = width == 1   ? TINYGLTF_TYPE_SCALAR
             : width == 3 ? TINYGLTF_TYPE_VEC3
                          : TINYGLTF_TYPE_VEC4;
    // glTF demands bounds for vertex positions and for animation times. i % width picks the
    // component, so each one gets its own minimum and maximum.
    if (bounds) {
      a.minValues.assign(std::size_t(width), std::numeric_limits<double>::infinity());
      a.maxValues.assign(std::size_t(width), -std::numeric_limits<double>::infinity());
      for (std::size_t i = 0; i < data.size(); ++i) {
        a.minValues[i % width] = std::min<double>(a.minValues[i % width], data[i]);
        a.maxValues[i % width] = std::max<double>(a.maxValues[i % width], data[i]);
      }
    }
    model.accessors.push_back(a);
    return int(model.accessors.size() - 1);
  }

  int indices(const std::vector<std::uint32_t> &data) {
    tinygltf::Accessor a;
    a.bufferView = view(data.data(), data.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    a.count = data.size();
    a.type = TINYGLTF_TYPE_SCALAR;
    model.accessors.push_back(a);
    return int(model.accessors.size() - 1);
  }

  // Groups of exactly equal colour share a material. colours_[i] is the colour of
  // model.materials[i], so the two lists must grow together.
  int material(const std::array<float, 3> &colour) {
    for (std::size_t i = 0; i < colours_.size(); ++i)
      if (colours_[i] == colour) return int(i);
    tinygltf::Material m;
    // The mesh colours are as seen on screen; glTF's base colour is linear.
    m.pbrMetallicRoughness.baseColorFactor = {std::pow(colour[0], 2.2), std::pow(colour[1], 2.2),
                                              std::pow(colour[2], 2.2), 1.0};
    m.pbrMetallicRoughness.metallicFactor = 0.1;
    m.pbrMetallicRoughness.roughnessFactor = 0.7;
    m.doubleSided = true;  // thin panels are seen from both sides
    model.materials.push_back(m);
    colours_.push_back(colour);
    return int(model.materials.size() - 1);
  }

  // A mesh of one group: positions and normals in glTF's frame, faces wound to match.
  int mesh(const std::string &name, const MeshGroup &g) {
    std::vector<float> pos, nor;
    // Normals are read by vertex index, so the group needs at least as many normals as vertices.
    for (std::size_t i = 0; i < g.vertices.size(); ++i) {
      const VECTOR3 p = to_gltf(g.vertices[i]), n = to_gltf(g.normals[i]);
      pos.insert(pos.end(), {float(p.x), float(p.y), float(p.z)});
      nor.insert(nor.end(), {float(n.x), float(n.y), float(n.z)});
    }
    // Negating x turns each triangle's winding round, so its last two corners are swapped: {0, 1,
    // 2} is written 0, 2, 1.
    std::vector<std::uint32_t> idx;
    for (const auto &f : g.faces) idx.insert(idx.end(), {f[0], f[2], f[1]});  // mirrored
    tinygltf::Primitive prim;
    prim.attributes["POSITION"] = floats(pos, 3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
    prim.attributes["NORMAL"] = floats(nor, 3, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    prim.indices = indices(idx);
    prim.material = material(g.colour);
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh m;
    m.name = utf8_replaced(name);  // glTF's JSON is UTF-8; a mesh file's group label may not be
    m.primitives.push_back(prim);
    model.meshes.push_back(m);
    return int(model.meshes.size() - 1);
  }

  // A unit sphere, shared by every body.
  int sphere() {
    // Built at the first request only; the radius of a body comes from the scale of its node.
    if (sphere_ >= 0) return sphere_;
    MeshGroup g;
    g.label = "body";
    g.colour = {0.45f, 0.55f, 0.7f};
    // The grid has 17 rows of 33 vertices. The last vertex of a row repeats the first, so that the
    // faces need no wrap-around.
    const int rings = 16, segments = 32;
    for (int i = 0; i <= rings; ++i)
      for (int k = 0; k <= segments; ++k) {
        const double th = kPi * i / rings, ph = kTwoPi * k / segments;
        const VECTOR3 p{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
        g.vertices.push_back(p);
        g.normals.push_back(p);
      }
    for (int i = 0; i < rings; ++i)
      for (int k = 0; k < segments; ++k) {
        // b lies one row below a: for i = 1 and k = 0, a is 33 and b is 66.
        const std::uint32_t a = i * (segments + 1) + k, b = a + segments + 1;
        // At the poles a whole row falls on one point, so the triangle with two corners there is
        // left out; 960 remain.
        if (i > 0) g.faces.push_back({a, a + 1, b});
        if (i < rings - 1) g.faces.push_back({a + 1, b + 1, b});
      }
    sphere_ = mesh("body", g);
    return sphere_;
  }

  // Translation, rotation and scale are stored apart, not as a matrix, because animation channels
  // can only target them so. Without a mesh index the node just carries its children.
  int node(const std::string &name, const Pose &p, int mesh_index = -1) {
    tinygltf::Node n;
    n.name = utf8_replaced(name);
    n.translation = {p.t[0], p.t[1], p.t[2]};
    n.rotation = {p.r[0], p.r[1], p.r[2], p.r[3]};
    n.scale = {p.s[0], p.s[1], p.s[2]};
    if (mesh_index >= 0) n.mesh = mesh_index;
    model.nodes.push_back(n);
    return int(model.nodes.size() - 1);
  }

  // Channels for a node's translation, rotation and scale over the samples, each only when
  // it changes. poses[k * stride + offset] is the pose at sample k.
  void channels(tinygltf::Animation &anim, int node_index, int input,
                const std::vector<Pose> &poses, std::size_t stride, std::size_t offset,
                std::size_t samples) {
    // One animated part of a pose: its glTF name, its number of floats and how to reach them.
    struct Path {
      const char *name;
      int width;
      const float *(*get)(const Pose &);
    };
    const Path paths[] = {{"translation", 3, [](const Pose &p) -> const float * { return p.t; }},
                          {"rotation", 4, [](const Pose &p) -> const float * { return p.r; }},
                          {"scale", 3, [](const Pose &p) -> const float * { return p.s; }}};
    for (const Path &path : paths) {
      std::vector<float> out;
      bool changes = false;
      // Comparing with the first sample alone is enough, since a value that never differs from it
      // never changes. The comparison is by bytes, so even 0 and -0 count as a change.
      const float *first = path.get(poses[offset]);
      for (std::size_t k = 0; k < samples; ++k) {
        const float *v = path.get(poses[k * stride + offset]);
        changes = changes || std::memcmp(v, first, sizeof(float) * std::size_t(path.width)) != 0;
        out.insert(out.end(), v, v + path.width);
      }
      // The node was created with the pose of sample 0, which already holds for a part that does
      // not change.
      if (!changes) continue;
      tinygltf::AnimationSampler s;
      s.input = input;
      s.output = floats(out, path.width, 0, false);
      s.interpolation = "LINEAR";
      anim.samplers.push_back(s);
      tinygltf::AnimationChannel c;
      c.sampler = int(anim.samplers.size() - 1);
      c.target_node = node_index;
      c.target_path = path.name;
      anim.channels.push_back(c);
    }
  }

  std::string glb() {
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The flags ask for no pretty printing and for the binary form.
    if (!writer.WriteGltfSceneToStream(&model, out, false, true))
      throw std::runtime_error("cannot encode the glTF scene");
    return out.str();
  }

 private:
  std::vector<std::array<float, 3>> colours_;
  // -1 until the sphere is built, then its mesh index.
  int sphere_ = -1;
};

}  // namespace

std::string scene_glb(const World &world) {
  // A recorder with one sample: the empty reference places the scene around the focus vessel, if
  // there is one, and bodies are left out.
  SceneRecorder recorder("", false);
  recorder.frame(world);
  return recorder.glb(false);
}

SceneRecorder::SceneRecorder(std::string reference, bool bodies)
    : reference_(std::move(reference)), with_bodies_(bodies) {}

// Needs at least one sample. Tracks are cut to the times that remain; dropping the only sample
// leaves tracks with no poses, which the vessel loops in frame and glb skip.
void SceneRecorder::drop_last() {
  times_.pop_back();
  const std::size_t n = times_.size();
  for (Track &t : tracks_) {
    if (t.poses.size() > n) t.poses.resize(n);
    if (t.group_poses.size() > n * t.groups.size()) t.group_poses.resize(n * t.groups.size());
  }
  for (BodyTrack &b : bodies_)
    if (b.poses.size() > n) b.poses.resize(n);
}

void SceneRecorder::decimate() {
  // Keeps every second sample and always the last: of 6 samples 0, 2, 4 and 5 stay, of 5 samples
  // 0, 2 and 4. The loop stops short of the last, so it is not kept twice.
  std::vector<std::size_t> keep;
  for (std::size_t k = 0; k + 1 < times_.size(); k += 2) keep.push_back(k);
  keep.push_back(times_.size() - 1);
  // width is the number of poses per sample, so a kept sample moves as a block; samples beyond a
  // track's end are passed over.
  auto thin = [&](auto &v, std::size_t width) {
    std::remove_reference_t<decltype(v)> out;
    for (std::size_t k : keep)
      if ((k + 1) * width <= v.size())
        out.insert(out.end(), v.begin() + long(k * width), v.begin() + long((k + 1) * width));
    v = std::move(out);
  };
  for (Track &t : tracks_) {
    thin(t.poses, 1);
    thin(t.group_poses, t.groups.size());
  }
  for (BodyTrack &b : bodies_) thin(b.poses, 1);
  thin(times_, 1);
  // Later samples must keep the wider spacing too, or the limit would soon be reached again. Uses
  // the thinned times: samples that were 0.1 apart are now 0.2 apart.
  spacing_ = std::max(spacing_ * 2, times_.size() > 1 ? times_[1] - times_[0] : 0.0);
}

void SceneRecorder::frame(const World &world) {
  const double t = world.sim_time();
  const VECTOR3 o = origin(world, reference_);
  // A frame no later than the last sample replaces it, because glTF key times must increase. The
  // newest sample is provisional, so that a recording ends at the latest frame: with spacing 0.5
  // and samples 0 and 0.25, a frame at 0.5 drops 0.25, and one at 0.75 leaves 0.5 in place.
  if (!times_.empty() && t <= times_.back()) drop_last();
  // The latest sample stays only if it keeps the spacing from the one before.
  if (times_.size() >= 2 && times_.back() - times_[times_.size() - 2] < spacing_) drop_last();
  // The index of the new sample; tracks are filled up to k before its pose is added.
  const std::size_t k = times_.size();
  times_.push_back(t);

  for (const Vessel *v : world.vessels()) {
    // Tracks go by name, so a vessel that returns under its old name continues its track. Its
    // groups are fixed when the track is made.
    auto it = std::find_if(tracks_.begin(), tracks_.end(),
                           [&](const Track &tr) { return tr.name == v->name; });
    if (it == tracks_.end()) {
      Track tr;
      tr.name = v->name;
      for (const ShownGroup &g : shown_groups(*v)) {
        tr.groups.push_back({g.mesh, g.group});
        GroupKey key{g.file->name, g.group};
        // emplace keeps the geometry already stored, so vessels with the same mesh file and group
        // share one entry.
        meshes_.emplace(key, *g.geometry);
        tr.keys.push_back(key);
      }
      tracks_.push_back(std::move(tr));
      it = tracks_.end() - 1;
    }
    Track &tr = *it;
    Affine body;
    body.linear = v->state().orientation;
    // Subtracted in double before pose_of narrows to float, which would lose detail far from the
    // global origin.
    body.offset = v->global_pos() - o;
    const Pose pose = pose_of(body);
    std::vector<Pose> groups;
    for (const auto &[m, g] : tr.groups) {
      // The mesh may have been deleted or changed since the track was made, so the indices are
      // checked again, m before it is used.
      const bool shown =
          m < v->meshes.size() && !v->meshes[m].deleted && g < v->meshes[m].groups.size();
      const Pose p = shown ? pose_of(shown_transform(*v, m, g)) : Pose{};
      groups.push_back(shown ? p : hidden(p));
    }
    // Samples before the vessel existed (or while it was gone) show it hidden where it is.
    while (tr.poses.size() < k)
      tr.poses.push_back(hidden(tr.poses.empty() ? pose : tr.poses.back()));
    // The fill can use the current group poses, since the vessel's node above them has scale zero
    // in those samples.
    while (tr.group_poses.size() < k * tr.groups.size())
      tr.group_poses.insert(tr.group_poses.end(), groups.begin(), groups.end());
    tr.poses.push_back(pose);
    tr.group_poses.insert(tr.group_poses.end(), groups.begin(), groups.end());
  }
  // Vessels no longer in the world stay hidden at their last place.
  for (Track &tr : tracks_) {
    // Passes over tracks that got their pose above, and those with no pose to repeat.
    if (tr.poses.size() > k || tr.poses.empty()) continue;
    while (tr.poses.size() <= k) tr.poses.push_back(hidden(tr.poses.back()));
    // A copy, because inserting a vector's own elements into it may reallocate the storage they
    // are read from.
    const std::vector<Pose> last(tr.group_poses.end() - long(tr.groups.size()),
                                 tr.group_poses.end());
    while (tr.group_poses.size() < (k + 1) * tr.groups.size())
      tr.group_poses.insert(tr.group_poses.end(), last.begin(), last.end());
  }
  if (with_bodies_)
    for (const Body *b : world.bodies()) {
      auto it = std::find_if(bodies_.begin(), bodies_.end(),
                             [&](const BodyTrack &bt) { return bt.name == b->name; });
      if (it == bodies_.end()) {
        bodies_.push_back({b->name, b->radius, {}});
        it = bodies_.end() - 1;
      }
      Affine a;
      // The radius scales the shared unit sphere; the body's rotation is not recorded. Earlier
      // samples are filled with the present pose, not a hidden one.
      a.linear = Mat3::diagonal({b->radius, b->radius, b->radius});
      a.offset = b->pos - o;
      const Pose p = pose_of(a);
      while (it->poses.size() < k) it->poses.push_back(p);
      it->poses.push_back(p);
    }
  // Comes last, when the new sample is complete in the tracks.
  if (times_.size() > kMaxSamples) decimate();
}

std::string SceneRecorder::glb(bool animated) const {
  Builder b;
  tinygltf::Scene scene;
  scene.name = "vesselhost";
  // Maps a mesh file and group to its glTF mesh, so that each is written once and shared between
  // vessels.
  std::map<GroupKey, int> mesh_index;
  const std::size_t n = times_.size();
  int input = -1;
  // Movement needs two samples; otherwise input stays -1 and the scene is written still. Times are
  // shifted to start at 0, and the channels share this one accessor.
  if (animated && n > 1) {
    std::vector<float> t;
    for (double x : times_) t.push_back(float(x - times_.front()));
    input = b.floats(t, 1, 0, true);
  }
  for (const Track &tr : tracks_) {
    if (tr.poses.empty()) continue;
    // The group nodes are made before the vessel's, which needs their indices as its children.
    // Their poses here are those of sample 0.
    std::vector<int> children;
    for (std::size_t g = 0; g < tr.groups.size(); ++g) {
      const GroupKey &key = tr.keys[g];
      auto found = mesh_index.find(key);
      if (found == mesh_index.end())
        found = mesh_index
                    .emplace(key, b.mesh(key.first + ": " + meshes_.at(key).label, meshes_.at(key)))
                    .first;
      children.push_back(b.node(meshes_.at(key).label, tr.group_poses[g], found->second));
    }
    const int vessel = b.node(tr.name, tr.poses[0]);
    b.model.nodes[std::size_t(vessel)].children = children;
    scene.nodes.push_back(vessel);
    if (input < 0) continue;
    tinygltf::Animation anim;
    anim.name = utf8_replaced(tr.name);
    b.channels(anim, vessel, input, tr.poses, 1, 0, n);
    // With 3 groups, group 1 at sample 2 is found at 2 * 3 + 1 = 7. children is in the order of
    // the groups, so g serves both.
    for (std::size_t g = 0; g < tr.groups.size(); ++g)
      b.channels(anim, children[g], input, tr.group_poses, tr.groups.size(), g, n);
    // glTF does not allow an animation without channels, so a vessel that never moves gets none.
    if (!anim.channels.empty()) b.model.animations.push_back(anim);
  }
  // Bodies share a single animation, whereas each moving vessel has its own.
  tinygltf::Animation bodies;
  bodies.name = "bodies";
  for (const BodyTrack &bt : bodies_) {
    const int node = b.node(bt.name, bt.poses[0], b.sphere());
    scene.nodes.push_back(node);
    if (input >= 0) b.channels(bodies, node, input, bt.poses, 1, 0, n);
  }
  if (!bodies.channels.empty()) b.model.animations.push_back(bodies);
  // The scene is copied into the model, so its list of root nodes must be complete by now.
  b.model.scenes.push_back(scene);
  b.model.defaultScene = 0;
  return b.glb();
}

}  // namespace vk::host
