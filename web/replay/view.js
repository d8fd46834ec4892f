// The 3-D view: the run's glTF scene, its animations seeked to the page's time, and a camera
// that follows the focus vessel.
//
// Scale: a vessel a few metres across flies beside a body thousands of kilometres across.
// three.js composes each object's model-view matrix on the CPU in double precision, so the
// vessel stays sharp next to a camera a few metres from it however far it is from the
// scene's origin; a logarithmic depth buffer keeps both the vessel at 0.1 m and the body's
// far side at 10^7 m in order. The camera orbits the focus vessel and moves with it, turning
// with the vessel's local vertical so that the body below stays where it was in the picture;
// a user zooms out (the mouse wheel) from the vessel to the whole body.
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

export class View {
  constructor(canvas) {
    this.canvas = canvas;
    this.renderer = new THREE.WebGLRenderer({
      canvas,
      antialias: true,
      logarithmicDepthBuffer: true,
      preserveDrawingBuffer: true,
    });
    this.renderer.setPixelRatio(1);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0x05070d);
    this.camera = new THREE.PerspectiveCamera(45, 1, 0.05, 1e9);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.minDistance = 0.5;
    this.controls.maxDistance = 5e8;
    this.scene.add(new THREE.AmbientLight(0xffffff, 0.45));
    this.sun = new THREE.DirectionalLight(0xffffff, 2.2);
    this.scene.add(this.sun);
    this.scene.add(this.sun.target);
    this.mixer = null;
    this.nodes = new Map();
    this.focusNode = null;
    this.bodyNode = null;
    this.lastFocus = new THREE.Vector3();
    this.lastUp = new THREE.Vector3(0, 1, 0);
  }

  async load(record) {
    const gltf = await new GLTFLoader().parseAsync(record.scene, '');
    this.root = gltf.scene;
    this.scene.add(this.root);
    this.root.traverse((n) => {
      if (n.name && !this.nodes.has(n.name)) this.nodes.set(n.name, n);
    });
    this.mixer = new THREE.AnimationMixer(this.root);
    for (const clip of gltf.animations) this.mixer.clipAction(clip).play();
    this.timeOffset = record.sceneTimeOffset || 0;
    this.sunDirection = new THREE.Vector3(...(record.sunDirection || [1, 0.3, 0.2])).normalize();
  }

  resize(width, height) {
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
  }

  // Makes a vessel the focus: the camera looks at it from a distance of a few sizes.
  focus(name, size, body) {
    this.focusNode = this.nodes.get(name) || null;
    this.bodyNode = (body && this.nodes.get(body)) || null;
    const p = this.focusPosition();
    this.lastUp.copy(this.localUp(p));
    const d = Math.max(4 * (size || 2), 3);
    const tilt = new THREE.Quaternion().setFromUnitVectors(new THREE.Vector3(0, 1, 0), this.lastUp);
    const offset = new THREE.Vector3(0.6 * d, 0.45 * d, 0.8 * d).applyQuaternion(tilt);
    this.camera.position.copy(p).add(offset);
    this.controls.target.copy(p);
    this.lastFocus.copy(p);
    this.controls.update();
  }

  focusPosition() {
    const p = new THREE.Vector3();
    if (this.focusNode) {
      this.focusNode.updateWorldMatrix(true, false);
      p.setFromMatrixPosition(this.focusNode.matrixWorld);
    }
    return p;
  }

  // The direction away from the focus vessel's body, or +y without one.
  localUp(p) {
    if (!this.bodyNode) return new THREE.Vector3(0, 1, 0);
    this.bodyNode.updateWorldMatrix(true, false);
    const c = new THREE.Vector3().setFromMatrixPosition(this.bodyNode.matrixWorld);
    const up = p.clone().sub(c);
    return up.lengthSq() > 0 ? up.normalize() : new THREE.Vector3(0, 1, 0);
  }

  setTime(t) {
    if (this.mixer) this.mixer.setTime(Math.max(0, t - this.timeOffset));
    // Follow the focus vessel: keep the user's orbit about it, turned with its local vertical.
    const p = this.focusPosition();
    const up = this.localUp(p);
    const turn = new THREE.Quaternion().setFromUnitVectors(this.lastUp, up);
    const offset = this.camera.position.clone().sub(this.lastFocus).applyQuaternion(turn);
    this.camera.position.copy(p).add(offset);
    this.controls.target.copy(p);
    this.lastFocus.copy(p);
    this.lastUp.copy(up);
    this.sun.position.copy(p).addScaledVector(this.sunDirection, 100);
    this.sun.target.position.copy(p);
  }

  // The focus vessel's rectangle on the canvas, in CSS pixels: its bounding box projected.
  focusRect() {
    if (!this.focusNode) return null;
    const box = new THREE.Box3().setFromObject(this.focusNode);
    const w = this.canvas.clientWidth, h = this.canvas.clientHeight;
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (let i = 0; i < 8; ++i) {
      const c = new THREE.Vector3(
        i & 1 ? box.max.x : box.min.x,
        i & 2 ? box.max.y : box.min.y,
        i & 4 ? box.max.z : box.min.z,
      ).project(this.camera);
      x0 = Math.min(x0, ((c.x + 1) / 2) * w);
      x1 = Math.max(x1, ((c.x + 1) / 2) * w);
      y0 = Math.min(y0, ((1 - c.y) / 2) * h);
      y1 = Math.max(y1, ((1 - c.y) / 2) * h);
    }
    return { x0, y0, x1, y1 };
  }

  render() {
    this.controls.update();
    this.renderer.render(this.scene, this.camera);
  }
}
