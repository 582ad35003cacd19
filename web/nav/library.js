// The bridge between the game's navigation module (engine/nav/web/RecastDetourWeb.cpp) and the
// navigation library the page loads beside the game (window.sightlineNav, the Recast/Detour
// build fetched from npm, see web/nav/package.json). Every call runs on the page's main thread,
// where the game's frame runs. Pointers are the game's; the library has its own heap, so data
// goes across by copy.
mergeInto(LibraryManager.library, {
  $SLNAV__deps: [],
  $SLNAV: {
    R: null,
    objects: [null],
    free: [],
    tile: null,
    layoutChecked: false,
    warned: false,
    recast: null,
    ctx: null,
    detour: null,
    builder: null,
    put: function (o) {
      const id = SLNAV.free.length ? SLNAV.free.pop() : SLNAV.objects.length;
      SLNAV.objects[id] = o;
      return id;
    },
    get: function (id) {
      return SLNAV.objects[id];
    },
    f32: function (ptr, n) {
      return Array.from(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + n));
    },
    v3: function (ptr) {
      return [HEAPF32[ptr >> 2], HEAPF32[(ptr >> 2) + 1], HEAPF32[(ptr >> 2) + 2]];
    },
    putV3: function (ptr, v) {
      HEAPF32[ptr >> 2] = v.x;
      HEAPF32[(ptr >> 2) + 1] = v.y;
      HEAPF32[(ptr >> 2) + 2] = v.z;
    },
    // Library arrays filled from the game's memory.
    floatArray: function (ptr, n) {
      const a = new SLNAV.R.FloatArray();
      a.resize(n);
      SLNAV.R.HEAPF32.set(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + n), a.getDataPointer() >> 2);
      return a;
    },
    intArray: function (ptr, n) {
      const a = new SLNAV.R.IntArray();
      a.resize(n);
      SLNAV.R.HEAP32.set(HEAP32.subarray(ptr >> 2, (ptr >> 2) + n), a.getDataPointer() >> 2);
      return a;
    },
    uintArray: function (ptr, n) {
      const a = new SLNAV.R.UnsignedIntArray();
      a.resize(Math.max(n, 1));
      if (n > 0) SLNAV.R.HEAPU32.set(HEAPU32.subarray(ptr >> 2, (ptr >> 2) + n), a.getDataPointer() >> 2);
      return a;
    },
    ucharArray: function (ptr, n) {
      const a = new SLNAV.R.UnsignedCharArray();
      a.resize(n);
      if (ptr) SLNAV.R.HEAPU8.set(HEAPU8.subarray(ptr, ptr + n), a.getDataPointer());
      return a;
    },
    drop: function (...arrays) {
      for (const a of arrays) {
        a.free();
        SLNAV.R.destroy(a);
      }
    },
    // A crowd agent's corridor inside the library's memory: position, target, then its polygons.
    // The library's JS API has no corridor calls, so the module's final approach moves it here.
    corridor: function (agent) {
      const base = agent.ptr + 4;
      return { pos: base, target: base + 12, path: base + 24, npath: base + 28, maxPath: base + 32 };
    },
    checkLayout: function (agent) {
      if (SLNAV.layoutChecked) return;
      const R = SLNAV.R;
      const c = SLNAV.corridor(agent);
      const npath = R.HEAP32[c.npath >> 2];
      const maxPath = R.HEAP32[c.maxPath >> 2];
      let same = npath === 1 && maxPath >= 16 && maxPath <= 4096 && R.HEAPU8[agent.ptr] === (agent.get_active() ? 1 : 0) &&
        R.HEAPU8[agent.ptr + 1] === agent.get_state();
      for (let i = 0; i < 3; ++i) same = same && R.HEAPF32[(c.pos >> 2) + i] === agent.get_npos(i);
      if (!same)
        throw new Error('navigation: the crowd agents of the navigation library are not laid out as this game expects ' +
          '(web/nav/package.json pins the version it was written for)');
      SLNAV.layoutChecked = true;
    },
    // The library the page loaded; false (said once) when it is missing.
    init: function () {
      if (SLNAV.R) return true;
      const R = (typeof window !== 'undefined' && window.sightlineNav) || null;
      if (!R) {
        if (!SLNAV.warned) err('navigation: the navigation library is not loaded; levels cannot build their navigation mesh');
        SLNAV.warned = true;
        return false;
      }
      SLNAV.R = R;
      // For looking into from the browser's console.
      window.sightlineNavBridge = SLNAV;
      SLNAV.recast = new R.Recast();
      SLNAV.ctx = new R.rcContext();
      SLNAV.detour = new R.Detour();
      SLNAV.builder = new R.DetourNavMeshBuilder();
      // Scratch objects of the calls a frame may make, kept so that a frame allocates nothing in
      // the library's heap.
      SLNAV.scratch = {
        ref: new R.UnsignedIntRef(), vec: new R.Vec3(), over: new R.BoolRef(), height: new R.FloatRef(),
        visited: new R.UnsignedIntArray(),
      };
      return true;
    },
    setParams: function (p, ptr) {
      const f = SLNAV.f32(ptr, 10);
      p.set_radius(f[0]);
      p.set_height(f[1]);
      p.set_maxAcceleration(f[2]);
      p.set_maxSpeed(f[3]);
      p.set_collisionQueryRange(f[4]);
      p.set_pathOptimizationRange(f[5]);
      p.set_separationWeight(f[6]);
      p.set_updateFlags(f[7]);
      p.set_obstacleAvoidanceType(f[8]);
      p.set_queryFilterType(f[9]);
    },
  },

  sl_nav_ready__deps: ['$SLNAV'],
  sl_nav_ready: function () {
    return SLNAV.init() ? 1 : 0;
  },

  sl_nav_new__deps: ['$SLNAV'],
  sl_nav_new: function (kind) {
    const R = SLNAV.R, rc = SLNAV.recast;
    let o;
    switch (kind) {
      case 2: o = { kind, raw: rc.allocHeightfield() }; break;
      case 3: o = { kind, raw: rc.allocCompactHeightfield() }; break;
      case 4: o = { kind, raw: rc.allocContourSet() }; break;
      case 5: o = { kind, raw: rc.allocPolyMesh() }; break;
      case 6: o = { kind, raw: rc.allocPolyMeshDetail() }; break;
      case 7: o = { kind, raw: new R.NavMesh() }; break;
      case 8: o = { kind, raw: new R.NavMeshQuery(), filter: new R.dtQueryFilter() }; break;
      case 9: o = { kind, raw: SLNAV.detour.allocCrowd() }; break;
      default: return 0;
    }
    return SLNAV.put(o);
  },

  sl_nav_delete__deps: ['$SLNAV'],
  sl_nav_delete: function (id) {
    const o = SLNAV.get(id);
    if (!o) return;
    const rc = SLNAV.recast;
    switch (o.kind) {
      case 2: rc.freeHeightfield(o.raw); break;
      case 3: rc.freeCompactHeightfield(o.raw); break;
      case 4: rc.freeContourSet(o.raw); break;
      case 5: rc.freePolyMesh(o.raw); break;
      case 6: rc.freePolyMeshDetail(o.raw); break;
      case 7: o.raw.destroy(); break;
      case 8: o.raw.destroy(); SLNAV.R.destroy(o.filter); break;
      case 9: SLNAV.detour.freeCrowd(o.raw); break;
    }
    SLNAV.objects[id] = null;
    SLNAV.free.push(id);
  },

  // --- Recast ---------------------------------------------------------------------------------

  sl_nav_calc_bounds__deps: ['$SLNAV'],
  sl_nav_calc_bounds: function (verts, nv, bmin, bmax) {
    if (!SLNAV.init()) return;
    const v = SLNAV.floatArray(verts, nv * 3);
    const r = SLNAV.recast.calcBounds(v, nv);
    for (let i = 0; i < 3; ++i) {
      HEAPF32[(bmin >> 2) + i] = r.get_bmin(i);
      HEAPF32[(bmax >> 2) + i] = r.get_bmax(i);
    }
    SLNAV.drop(v);
  },

  sl_nav_calc_grid_size__deps: ['$SLNAV'],
  sl_nav_calc_grid_size: function (bmin, bmax, cs, w, h) {
    if (!SLNAV.init()) return;
    const r = SLNAV.recast.calcGridSize(SLNAV.v3(bmin), SLNAV.v3(bmax), cs);
    HEAP32[w >> 2] = r.get_width();
    HEAP32[h >> 2] = r.get_height();
  },

  sl_nav_mark_walkable__deps: ['$SLNAV'],
  sl_nav_mark_walkable: function (slope, verts, nv, tris, nt, areas) {
    if (!SLNAV.init()) return;
    const v = SLNAV.floatArray(verts, nv * 3), t = SLNAV.intArray(tris, nt * 3), a = SLNAV.ucharArray(areas, nt);
    SLNAV.recast.markWalkableTriangles(SLNAV.ctx, slope, v, nv, t, nt, a);
    HEAPU8.set(SLNAV.R.HEAPU8.subarray(a.getDataPointer(), a.getDataPointer() + nt), areas);
    SLNAV.drop(v, t, a);
  },

  sl_nav_create_heightfield__deps: ['$SLNAV'],
  sl_nav_create_heightfield: function (hf, w, h, bmin, bmax, cs, ch) {
    return SLNAV.recast.createHeightfield(SLNAV.ctx, SLNAV.get(hf).raw, w, h, SLNAV.v3(bmin), SLNAV.v3(bmax), cs, ch) ? 1 : 0;
  },

  sl_nav_rasterize__deps: ['$SLNAV'],
  sl_nav_rasterize: function (verts, nv, tris, areas, nt, hf, merge) {
    const v = SLNAV.floatArray(verts, nv * 3), t = SLNAV.intArray(tris, nt * 3), a = SLNAV.ucharArray(areas, nt);
    const ok = SLNAV.recast.rasterizeTriangles(SLNAV.ctx, v, nv, t, a, nt, SLNAV.get(hf).raw, merge);
    SLNAV.drop(v, t, a);
    return ok ? 1 : 0;
  },

  sl_nav_filter__deps: ['$SLNAV'],
  sl_nav_filter: function (which, hf, walkableHeight, walkableClimb) {
    const rc = SLNAV.recast, solid = SLNAV.get(hf).raw;
    if (which === 0) rc.filterLowHangingWalkableObstacles(SLNAV.ctx, walkableClimb, solid);
    else if (which === 1) rc.filterLedgeSpans(SLNAV.ctx, walkableHeight, walkableClimb, solid);
    else rc.filterWalkableLowHeightSpans(SLNAV.ctx, walkableHeight, solid);
  },

  sl_nav_build_compact__deps: ['$SLNAV'],
  sl_nav_build_compact: function (walkableHeight, walkableClimb, hf, chf) {
    return SLNAV.recast.buildCompactHeightfield(SLNAV.ctx, walkableHeight, walkableClimb, SLNAV.get(hf).raw, SLNAV.get(chf).raw) ? 1 : 0;
  },

  sl_nav_erode__deps: ['$SLNAV'],
  sl_nav_erode: function (radius, chf) {
    return SLNAV.recast.erodeWalkableArea(SLNAV.ctx, radius, SLNAV.get(chf).raw) ? 1 : 0;
  },

  sl_nav_distance_field__deps: ['$SLNAV'],
  sl_nav_distance_field: function (chf) {
    return SLNAV.recast.buildDistanceField(SLNAV.ctx, SLNAV.get(chf).raw) ? 1 : 0;
  },

  sl_nav_regions__deps: ['$SLNAV'],
  sl_nav_regions: function (chf, border, minArea, mergeArea) {
    return SLNAV.recast.buildRegions(SLNAV.ctx, SLNAV.get(chf).raw, border, minArea, mergeArea) ? 1 : 0;
  },

  sl_nav_contours__deps: ['$SLNAV'],
  sl_nav_contours: function (chf, maxError, maxEdgeLen, cset, flags) {
    return SLNAV.recast.buildContours(SLNAV.ctx, SLNAV.get(chf).raw, maxError, maxEdgeLen, SLNAV.get(cset).raw, flags) ? 1 : 0;
  },

  sl_nav_poly_mesh__deps: ['$SLNAV'],
  sl_nav_poly_mesh: function (cset, nvp, mesh, ints, floats) {
    const m = SLNAV.get(mesh).raw;
    if (!SLNAV.recast.buildPolyMesh(SLNAV.ctx, SLNAV.get(cset).raw, nvp, m)) return 0;
    const i = ints >> 2, f = floats >> 2;
    HEAP32[i] = m.get_nverts();
    HEAP32[i + 1] = m.get_npolys();
    HEAP32[i + 2] = m.get_maxpolys();
    HEAP32[i + 3] = m.get_nvp();
    HEAP32[i + 4] = m.get_borderSize();
    for (let k = 0; k < 3; ++k) {
      HEAPF32[f + k] = m.get_bmin(k);
      HEAPF32[f + 3 + k] = m.get_bmax(k);
    }
    HEAPF32[f + 6] = m.get_cs();
    HEAPF32[f + 7] = m.get_ch();
    HEAPF32[f + 8] = m.get_maxEdgeError();
    return 1;
  },

  sl_nav_poly_mesh_copy__deps: ['$SLNAV'],
  sl_nav_poly_mesh_copy: function (mesh, verts, polys, regs, flags, areas) {
    const m = SLNAV.get(mesh).raw;
    const nverts = m.get_nverts(), maxpolys = m.get_maxpolys(), nvp = m.get_nvp();
    for (let k = 0; k < nverts * 3; ++k) HEAPU16[(verts >> 1) + k] = m.get_verts(k);
    for (let k = 0; k < maxpolys * nvp * 2; ++k) HEAPU16[(polys >> 1) + k] = m.get_polys(k);
    for (let k = 0; k < maxpolys; ++k) {
      HEAPU16[(regs >> 1) + k] = m.get_regs(k);
      HEAPU16[(flags >> 1) + k] = m.get_flags(k);
      HEAPU8[areas + k] = m.get_areas(k);
    }
  },

  sl_nav_detail_mesh__deps: ['$SLNAV'],
  sl_nav_detail_mesh: function (mesh, chf, sampleDist, sampleMaxError, dmesh, ints) {
    const d = SLNAV.get(dmesh).raw;
    if (!SLNAV.recast.buildPolyMeshDetail(SLNAV.ctx, SLNAV.get(mesh).raw, SLNAV.get(chf).raw, sampleDist, sampleMaxError, d))
      return 0;
    HEAP32[ints >> 2] = d.get_nmeshes();
    HEAP32[(ints >> 2) + 1] = d.get_nverts();
    HEAP32[(ints >> 2) + 2] = d.get_ntris();
    return 1;
  },

  sl_nav_detail_mesh_copy__deps: ['$SLNAV'],
  sl_nav_detail_mesh_copy: function (dmesh, meshes, verts, tris) {
    const d = SLNAV.get(dmesh).raw;
    for (let k = 0; k < d.get_nmeshes() * 4; ++k) HEAPU32[(meshes >> 2) + k] = d.get_meshes(k);
    for (let k = 0; k < d.get_nverts() * 3; ++k) HEAPF32[(verts >> 2) + k] = d.get_verts(k);
    for (let k = 0; k < d.get_ntris() * 4; ++k) HEAPU8[tris + k] = d.get_tris(k);
  },

  sl_nav_create_tile__deps: ['$SLNAV'],
  sl_nav_create_tile: function (mesh, dmesh, flags, areas, scalars, bvTree) {
    const R = SLNAV.R, m = SLNAV.get(mesh).raw;
    // The flags and areas as the module set them.
    for (let k = 0; k < m.get_npolys(); ++k) {
      m.set_flags(k, HEAPU16[(flags >> 1) + k]);
      m.set_areas(k, HEAPU8[areas + k]);
    }
    const p = new R.dtNavMeshCreateParams();
    SLNAV.builder.setPolyMeshCreateParams(p, m);
    SLNAV.builder.setPolyMeshDetailCreateParams(p, SLNAV.get(dmesh).raw);
    const s = SLNAV.f32(scalars, 11);
    p.set_walkableHeight(s[0]);
    p.set_walkableRadius(s[1]);
    p.set_walkableClimb(s[2]);
    p.set_cs(s[3]);
    p.set_ch(s[4]);
    for (let k = 0; k < 3; ++k) {
      p.set_bmin(k, s[5 + k]);
      p.set_bmax(k, s[8 + k]);
    }
    p.set_offMeshConCount(0);
    p.set_userId(0);
    p.set_tileX(0);
    p.set_tileY(0);
    p.set_tileLayer(0);
    p.set_buildBvTree(!!bvTree);
    const r = SLNAV.builder.createNavMeshData(p);
    R.destroy(p);
    if (!r.get_success()) return 0;
    const data = r.get_navMeshData();
    const size = data.get_size();
    SLNAV.tile = R.HEAPU8.slice(data.getDataPointer(), data.getDataPointer() + size);
    data.free();
    return size;
  },

  sl_nav_tile_take__deps: ['$SLNAV'],
  sl_nav_tile_take: function (out) {
    HEAPU8.set(SLNAV.tile, out);
    SLNAV.tile = null;
  },

  // --- Detour: mesh and queries ---------------------------------------------------------------

  sl_nav_mesh_init__deps: ['$SLNAV'],
  sl_nav_mesh_init: function (mesh, data, size) {
    // The mesh takes the array's bytes as its tile and frees them with itself.
    const a = SLNAV.ucharArray(data, size);
    return SLNAV.get(mesh).raw.initSolo(a) ? 1 : 0;
  },

  sl_nav_query_init__deps: ['$SLNAV'],
  sl_nav_query_init: function (query, mesh, maxNodes) {
    const status = SLNAV.get(query).raw.init(SLNAV.get(mesh).raw, maxNodes);
    return SLNAV.detour.statusSucceed(status) ? 1 : 0;
  },

  sl_nav_nearest_poly__deps: ['$SLNAV'],
  sl_nav_nearest_poly: function (query, center, extents, nearest) {
    const R = SLNAV.R, q = SLNAV.get(query);
    const { ref, vec: pt, over } = SLNAV.scratch;
    ref.set_value(0);
    q.raw.findNearestPoly(SLNAV.v3(center), SLNAV.v3(extents), q.filter, ref, pt, over);
    const r = ref.get_value();
    if (r) SLNAV.putV3(nearest, pt);
    return r;
  },

  sl_nav_raycast__deps: ['$SLNAV'],
  sl_nav_raycast: function (query, startRef, start, end, t, normal, path, count, maxPath) {
    const R = SLNAV.R, q = SLNAV.get(query);
    const hit = new R.dtRaycastHit();
    // The polygons crossed go to a buffer of the library's, as the call with separate outputs does.
    const buf = maxPath > 0 ? R._malloc(maxPath * 4) : 0;
    R.HEAPU32[(hit.ptr + 20) >> 2] = buf;
    hit.set_maxPath(buf ? maxPath : 0);
    hit.set_pathCount(0);
    const status = q.raw.raycast(startRef, SLNAV.v3(start), SLNAV.v3(end), q.filter, 0, hit, 0);
    HEAPF32[t >> 2] = hit.get_t();
    for (let k = 0; k < 3; ++k) HEAPF32[(normal >> 2) + k] = hit.get_hitNormal(k);
    const n = hit.get_pathCount();
    if (buf && n > 0) HEAPU32.set(R.HEAPU32.subarray(buf >> 2, (buf >> 2) + n), path >> 2);
    HEAP32[count >> 2] = n;
    if (buf) R._free(buf);
    R.destroy(hit);
    return status;
  },

  sl_nav_find_path__deps: ['$SLNAV'],
  sl_nav_find_path: function (query, startRef, endRef, start, end, path, count, maxPath) {
    const R = SLNAV.R, q = SLNAV.get(query);
    const polys = new R.UnsignedIntArray();
    const status = q.raw.findPath(startRef, endRef, SLNAV.v3(start), SLNAV.v3(end), q.filter, polys, maxPath);
    const n = Math.min(polys.get_size(), maxPath);
    for (let k = 0; k < n; ++k) HEAPU32[(path >> 2) + k] = polys.get(k);
    HEAP32[count >> 2] = n;
    SLNAV.drop(polys);
    return status;
  },

  sl_nav_closest_point__deps: ['$SLNAV'],
  sl_nav_closest_point: function (query, ref, pos, closest) {
    const R = SLNAV.R, q = SLNAV.get(query);
    const pt = new R.Vec3(), over = new R.BoolRef();
    const status = q.raw.closestPointOnPoly(ref, SLNAV.v3(pos), pt, over);
    if (SLNAV.detour.statusSucceed(status)) SLNAV.putV3(closest, pt);
    R.destroy(pt);
    R.destroy(over);
    return status;
  },

  sl_nav_straight_path__deps: ['$SLNAV'],
  sl_nav_straight_path: function (query, start, end, path, pathSize, straight, flags, refs, count, maxStraight, options) {
    const R = SLNAV.R, q = SLNAV.get(query);
    const polys = SLNAV.uintArray(path, pathSize);
    polys.set_size(pathSize);
    const pts = new R.FloatArray(), fl = new R.UnsignedCharArray(), rf = new R.UnsignedIntArray(), n = new R.IntRef();
    pts.resize(maxStraight * 3);
    fl.resize(maxStraight);
    rf.resize(maxStraight);
    const status = q.raw.findStraightPath(SLNAV.v3(start), SLNAV.v3(end), polys, pts, fl, rf, n, maxStraight, options);
    const c = Math.min(n.get_value(), maxStraight);
    for (let k = 0; k < c; ++k) {
      for (let j = 0; j < 3; ++j) HEAPF32[(straight >> 2) + k * 3 + j] = pts.get(k * 3 + j);
      if (flags) HEAPU8[flags + k] = fl.get(k);
      if (refs) HEAPU32[(refs >> 2) + k] = rf.get(k);
    }
    HEAP32[count >> 2] = c;
    SLNAV.drop(polys, pts, fl, rf);
    R.destroy(n);
    return status;
  },

  // --- Detour: the crowd ----------------------------------------------------------------------

  sl_nav_crowd_init__deps: ['$SLNAV'],
  sl_nav_crowd_init: function (crowd, maxAgents, maxRadius, mesh) {
    return SLNAV.get(crowd).raw.init(maxAgents, maxRadius, SLNAV.get(mesh).raw.getNavMesh()) ? 1 : 0;
  },

  sl_nav_crowd_add__deps: ['$SLNAV'],
  sl_nav_crowd_add: function (crowd, pos, params) {
    const R = SLNAV.R, c = SLNAV.get(crowd).raw;
    const p = new R.dtCrowdAgentParams();
    SLNAV.setParams(p, params);
    const idx = c.addAgent(SLNAV.v3(pos), p);
    R.destroy(p);
    if (idx >= 0) SLNAV.checkLayout(c.getAgent(idx));
    return idx;
  },

  sl_nav_crowd_params__deps: ['$SLNAV'],
  sl_nav_crowd_params: function (crowd, idx, params) {
    const R = SLNAV.R, c = SLNAV.get(crowd).raw;
    const p = new R.dtCrowdAgentParams();
    SLNAV.setParams(p, params);
    c.updateAgentParameters(idx, p);
    R.destroy(p);
  },

  sl_nav_crowd_remove__deps: ['$SLNAV'],
  sl_nav_crowd_remove: function (crowd, idx) {
    SLNAV.get(crowd).raw.removeAgent(idx);
  },

  sl_nav_crowd_request__deps: ['$SLNAV'],
  sl_nav_crowd_request: function (crowd, idx, ref, pos) {
    return SLNAV.get(crowd).raw.requestMoveTarget(idx, ref, SLNAV.v3(pos)) ? 1 : 0;
  },

  sl_nav_crowd_reset__deps: ['$SLNAV'],
  sl_nav_crowd_reset: function (crowd, idx) {
    return SLNAV.get(crowd).raw.resetMoveTarget(idx) ? 1 : 0;
  },

  sl_nav_crowd_update__deps: ['$SLNAV'],
  sl_nav_crowd_update: function (crowd, dt) {
    SLNAV.get(crowd).raw.update(dt, null);
  },

  sl_nav_agent_read__deps: ['$SLNAV'],
  sl_nav_agent_read: function (crowd, idx, ints, floats, path, maxPath) {
    const R = SLNAV.R, a = SLNAV.get(crowd).raw.getAgent(idx);
    const i = ints >> 2, f = floats >> 2;
    HEAP32[i] = a.get_active() ? 1 : 0;
    HEAP32[i + 1] = a.get_state();
    HEAP32[i + 2] = R.HEAPU8[a.ptr + 2] ? 1 : 0;  // no getter for it
    const ncorners = a.get_ncorners();
    HEAP32[i + 3] = ncorners;
    HEAP32[i + 4] = a.get_targetState();
    HEAPU32[i + 5] = a.get_targetRef();
    for (let k = 0; k < 4; ++k) HEAP32[i + 7 + k] = k < ncorners ? a.get_cornerFlags(k) : 0;
    for (let k = 0; k < 3; ++k) {
      HEAPF32[f + k] = a.get_npos(k);
      HEAPF32[f + 3 + k] = a.get_vel(k);
      HEAPF32[f + 6 + k] = a.get_dvel(k);
      HEAPF32[f + 9 + k] = a.get_nvel(k);
      HEAPF32[f + 13 + k] = a.get_targetPos(k);
    }
    HEAPF32[f + 12] = a.get_desiredSpeed();
    for (let k = 0; k < ncorners * 3; ++k) HEAPF32[f + 22 + k] = a.get_cornerVerts(k);
    const c = SLNAV.corridor(a);
    const npath = Math.min(R.HEAP32[c.npath >> 2], maxPath);
    HEAP32[i + 6] = npath;
    HEAPF32.set(R.HEAPF32.subarray(c.pos >> 2, (c.pos >> 2) + 3), f + 16);
    HEAPF32.set(R.HEAPF32.subarray(c.target >> 2, (c.target >> 2) + 3), f + 19);
    const p = R.HEAPU32[c.path >> 2];
    if (npath > 0) HEAPU32.set(R.HEAPU32.subarray(p >> 2, (p >> 2) + npath), path >> 2);
  },

  sl_nav_agent_write__deps: ['$SLNAV'],
  sl_nav_agent_write: function (crowd, idx, floats) {
    const a = SLNAV.get(crowd).raw.getEditableAgent(idx);
    const f = floats >> 2;
    for (let k = 0; k < 3; ++k) {
      a.set_npos(k, HEAPF32[f + k]);
      a.set_vel(k, HEAPF32[f + 3 + k]);
      a.set_dvel(k, HEAPF32[f + 6 + k]);
      a.set_nvel(k, HEAPF32[f + 9 + k]);
    }
  },

  // Detour's corridor move: along the surface from the corridor's first polygon, the polygons
  // passed over merged into the corridor's start, the height taken from the mesh.
  sl_nav_agent_move_position__deps: ['$SLNAV'],
  sl_nav_agent_move_position: function (crowd, query, idx, to) {
    const R = SLNAV.R, q = SLNAV.get(query);
    if (!q) return 0;
    const a = SLNAV.get(crowd).raw.getEditableAgent(idx);
    const c = SLNAV.corridor(a);
    const npath = R.HEAP32[c.npath >> 2], maxPath = R.HEAP32[c.maxPath >> 2];
    const pathAt = R.HEAPU32[c.path >> 2] >> 2;
    if (npath < 1) return 0;
    const pos = Array.from(R.HEAPF32.subarray(c.pos >> 2, (c.pos >> 2) + 3));
    const { vec: result, visited, height: h } = SLNAV.scratch;
    const kMaxVisited = 16;
    const status = q.raw.moveAlongSurface(R.HEAPU32[pathAt], pos, SLNAV.v3(to), q.filter, result, visited, kMaxVisited);
    let moved = 0;
    if (SLNAV.detour.statusSucceed(status)) {
      const nvisited = Math.min(visited.get_size(), kMaxVisited);
      const vis = [];
      for (let k = 0; k < nvisited; ++k) vis.push(visited.get(k));
      const path = R.HEAPU32.subarray(pathAt, pathAt + maxPath);
      let furthestPath = -1, furthestVisited = -1;
      for (let i = npath - 1; i >= 0; --i) {
        let found = false;
        for (let j = nvisited - 1; j >= 0; --j)
          if (path[i] === vis[j]) {
            furthestPath = i;
            furthestVisited = j;
            found = true;
          }
        if (found) break;
      }
      let count = npath;
      if (furthestPath !== -1 && furthestVisited !== -1) {
        const req = nvisited - furthestVisited;
        const orig = Math.min(furthestPath + 1, npath);
        let size = Math.max(0, npath - orig);
        if (req + size > maxPath) size = maxPath - req;
        if (size) path.copyWithin(req, orig, orig + size);
        for (let i = 0; i < req; ++i) path[i] = vis[nvisited - 1 - i];
        count = req + size;
      }
      R.HEAP32[c.npath >> 2] = count;
      h.set_value(pos[1]);
      q.raw.getPolyHeight(path[0], [result.x, result.y, result.z], h);
      R.HEAPF32[c.pos >> 2] = result.x;
      R.HEAPF32[(c.pos >> 2) + 1] = h.get_value();
      R.HEAPF32[(c.pos >> 2) + 2] = result.z;
      moved = 1;
    }
    return moved;
  },
});
