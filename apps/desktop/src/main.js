// Placeholder page: asks the application for its reductions and shows the
// reply, so that the window and its bridge can be tried out.
const status = document.getElementById('status');
const reply = document.getElementById('reply');

window.korvane.invoke('transforms').then(
  (rows) => {
    status.textContent = `The application offers ${rows.length} reductions:`;
    reply.textContent = rows.map((row) => `${row.id} (${row.safety}): ${row.describe}`).join('\n');
  },
  (error) => {
    status.textContent = `The application did not answer: ${error}`;
  });
