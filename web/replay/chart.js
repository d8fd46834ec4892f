// Altitude and speed of the focus vessel over the run, with a cursor at the current time.
import uPlot from 'uplot';

export class Chart {
  constructor(element) {
    this.element = element;
    this.plot = null;
    this.cursorTime = 0;
  }

  show(vessel, width, height) {
    if (this.plot) this.plot.destroy();
    const s = vessel.series;
    const cursorPlugin = {
      hooks: {
        draw: (u) => {
          const x = u.valToPos(this.cursorTime, 'x', true);
          const ctx = u.ctx;
          ctx.save();
          ctx.strokeStyle = '#ffcc33';
          ctx.lineWidth = 2;
          ctx.beginPath();
          ctx.moveTo(x, u.bbox.top);
          ctx.lineTo(x, u.bbox.top + u.bbox.height);
          ctx.stroke();
          ctx.restore();
        },
      },
    };
    this.plot = new uPlot(
      {
        width,
        height,
        title: `${vessel.name}: altitude and speed`,
        cursor: { show: false },
        legend: { show: true, live: false },
        scales: { x: { time: false } },
        axes: [
          { label: 'simulation time (s)', stroke: '#ccc', grid: { stroke: '#333' } },
          { label: 'altitude (km)', scale: 'alt', stroke: '#6cf', grid: { stroke: '#333' } },
          { label: 'speed (m/s)', scale: 'speed', side: 1, stroke: '#f96', grid: { show: false } },
        ],
        series: [
          {},
          { label: 'altitude (km)', scale: 'alt', stroke: '#6cf', width: 2 },
          { label: 'ground speed (m/s)', scale: 'speed', stroke: '#f96', width: 2 },
        ],
        plugins: [cursorPlugin],
      },
      [s.t, s.altitude.map((a) => a / 1000), s.speed],
      this.element,
    );
  }

  setTime(t) {
    this.cursorTime = t;
    if (this.plot) this.plot.redraw(false, false);
  }
}
