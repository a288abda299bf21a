#!/usr/bin/env python3
"""Draws every model of a folder into one PNG contact sheet (flat shading, software z-buffer),
to look at the generated models without the game.

    scripts/preview_models.py content/models /tmp/models.png
"""
import json,struct,zlib,math,sys,os
d=sys.argv[1]; names=sorted(f[:-5] for f in os.listdir(d) if f.endswith('.gltf'))
T=200; cols=6; rows=(len(names)+cols-1)//cols
W,H=T*cols,T*rows; img=bytearray([235]*(W*H*3)); zb=[1e9]*(W*H)
def load(n):
    g=json.load(open(f'{d}/{n}.gltf')); b=open(f"{d}/{g['buffers'][0]['uri']}",'rb').read(); tris=[]
    for p in g['meshes'][0]['primitives']:
        def acc(i):
            a=g['accessors'][i]; v=g['bufferViews'][a['bufferView']]; o=v['byteOffset']; c=a['count']
            if a['type']=='VEC3': return [struct.unpack_from('<3f',b,o+12*k) for k in range(c)]
            f='<H' if a['componentType']==5123 else '<I'; s=struct.calcsize(f); return [struct.unpack_from(f,b,o+s*k)[0] for k in range(c)]
        P=acc(p['attributes']['POSITION']); I=acc(p['indices']); col=g['materials'][p['material']]['pbrMetallicRoughness']['baseColorFactor']
        for k in range(0,len(I),3): tris.append((P[I[k]],P[I[k+1]],P[I[k+2]],col))
    return tris
L=(0.4,0.8,0.45); ln=math.sqrt(sum(x*x for x in L)); L=tuple(x/ln for x in L)
for idx,n in enumerate(names):
    tris=load(n); pts=[p for t in tris for p in t[:3]]
    mn=[min(p[k] for p in pts) for k in range(3)]; mx=[max(p[k] for p in pts) for k in range(3)]
    c=[(mn[k]+mx[k])/2 for k in range(3)]; r=max(mx[k]-mn[k] for k in range(3))/2 or 1
    ya,xa=math.radians(35),math.radians(25)  # view from front-right-above
    def tf(p):
        x,y,z=p[0]-c[0],p[1]-c[1],p[2]-c[2]
        x,z=x*math.cos(ya)-z*math.sin(ya),x*math.sin(ya)+z*math.cos(ya)
        y,z=y*math.cos(xa)-z*math.sin(xa),y*math.sin(xa)+z*math.cos(xa)
        s=T*0.42/r; return (T/2+x*s, T/2-y*s, -z)
    ox,oy=(idx%cols)*T,(idx//cols)*T
    for a,b_,cc,col in tris:
        u=[b_[k]-a[k] for k in range(3)]; v=[cc[k]-a[k] for k in range(3)]
        nn=(u[1]*v[2]-u[2]*v[1],u[2]*v[0]-u[0]*v[2],u[0]*v[1]-u[1]*v[0]); l=math.sqrt(sum(x*x for x in nn)) or 1
        sh=0.35+0.65*abs(sum(nn[k]*L[k] for k in range(3))/l)
        A,B,C=tf(a),tf(b_),tf(cc)
        x0=max(int(min(A[0],B[0],C[0])),0); x1=min(int(max(A[0],B[0],C[0]))+1,T-1)
        y0=max(int(min(A[1],B[1],C[1])),0); y1=min(int(max(A[1],B[1],C[1]))+1,T-1)
        den=(B[1]-C[1])*(A[0]-C[0])+(C[0]-B[0])*(A[1]-C[1])
        if abs(den)<1e-9: continue
        rgb=bytes(min(255,int(col[k]*sh*255)) for k in range(3))
        for y in range(y0,y1+1):
            for x in range(x0,x1+1):
                w0=((B[1]-C[1])*(x-C[0])+(C[0]-B[0])*(y-C[1]))/den; w1=((C[1]-A[1])*(x-C[0])+(A[0]-C[0])*(y-C[1]))/den; w2=1-w0-w1
                if w0<0 or w1<0 or w2<0: continue
                z=w0*A[2]+w1*B[2]+w2*C[2]; i=(oy+y)*W+ox+x
                if z<zb[i]: zb[i]=z; img[i*3:i*3+3]=rgb
raw=b''.join(b'\0'+bytes(img[y*W*3:(y+1)*W*3]) for y in range(H))
def chunk(t,dd): return struct.pack('>I',len(dd))+t+dd+struct.pack('>I',zlib.crc32(t+dd)&0xffffffff)
open(sys.argv[2],'wb').write(b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',W,H,8,2,0,0,0))+chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b''))
print(names)
